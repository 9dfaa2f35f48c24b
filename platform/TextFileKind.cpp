#include "platform/TextFileKind.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>

namespace dv {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t sampleSize = 64 * 1024;

constexpr std::string_view program = "a program";
constexpr std::string_view picture = "a picture";
constexpr std::string_view archive = "an archive";
constexpr std::string_view database = "a database";
constexpr std::string_view sound = "a sound";
constexpr std::string_view video = "a video";
constexpr std::string_view binaryData = "binary data";

// Texts have a few control bytes at most (a stray NUL, a form feed of an old
// printout); random and packed data have about one byte in ten.
constexpr std::size_t maxControlPercent = 5;
// UTF-16 of Latin text has a NUL in every other byte; a few characters beyond
// U+00FF (Polish, Czech letters, dashes, quotes) take some of them away.
constexpr std::size_t minNulPercentOfUtf16Half = 90;

unsigned byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t offset)
{
    return byteAt(bytes, offset) | byteAt(bytes, offset + 1) << 8 |
           byteAt(bytes, offset + 2) << 16 | byteAt(bytes, offset + 3) << 24;
}

struct Signature {
    std::string_view magic;
    std::string_view reason;
};

// Signatures long or odd enough that no text starts with them.
constexpr Signature signatures[] = {
    {"\x7F\x45LF"sv, program},       // ELF
    {"\xFE\xED\xFA\xCE"sv, program}, // Mach-O, 32 and 64 bits, both byte orders
    {"\xFE\xED\xFA\xCF"sv, program},
    {"\xCE\xFA\xED\xFE"sv, program},
    {"\xCF\xFA\xED\xFE"sv, program},
    {"\xCA\xFE\xBA\xBE"sv, program}, // Java class or universal Mach-O
    {"\x89PNG\r\n\x1A\n"sv, picture},
    {"\xFF\xD8\xFF"sv, picture},
    {"GIF87a"sv, picture},
    {"GIF89a"sv, picture},
    {"II*\0"sv, picture},
    {"MM\0*"sv, picture},
    {"II+\0"sv, picture}, // BigTIFF
    {"MM\0+"sv, picture},
    {"PK\x03\x04"sv, archive},
    {"PK\x05\x06"sv, archive}, // an empty ZIP
    {"\x1F\x8B"sv, archive},
    {"\xFD\x37zXZ\0"sv, archive}, // xz
    {"7z\xBC\xAF\x27\x1C"sv, archive},
    {"Rar!\x1A\x07"sv, archive},
    {"\x28\xB5\x2F\xFD"sv, archive}, // zstd
    {"SQLite format 3\0"sv, database},
    {"OggS\0"sv, sound},
    {"fLaC"sv, sound},
    {"\x1A\x45\xDF\xA3"sv, video}, // Matroska, WebM
};

// "BM" starts many texts; a bitmap has zero reserved bytes and a known
// size for the header that follows its own.
bool isBitmap(std::string_view bytes)
{
    if (bytes.size() < 18 || !bytes.starts_with("BM"sv) || bytes.substr(6, 4) != "\0\0\0\0"sv)
        return false;
    switch (littleEndian32(bytes, 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
    }
}

// The block or end-of-stream marker right after "BZh1".."BZh9".
bool isBzip2(std::string_view bytes)
{
    return bytes.size() >= 10 && bytes.starts_with("BZh"sv) && bytes[3] >= '1' && bytes[3] <= '9' &&
           (bytes.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv ||
            bytes.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv);
}

std::string_view riffReason(std::string_view bytes)
{
    if (bytes.size() < 12 || !bytes.starts_with("RIFF"sv))
        return {};
    const std::string_view form = bytes.substr(8, 4);
    if (form == "WEBP"sv)
        return picture;
    if (form == "WAVE"sv)
        return sound;
    if (form == "AVI "sv)
        return video;
    return {};
}

// An MP4-family box "ftyp" with a big-endian size whose first byte is zero.
std::string_view isoMediaReason(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes[0] != '\0' || bytes.substr(4, 4) != "ftyp"sv)
        return {};
    const std::string_view brand = bytes.substr(8, 4);
    if (brand == "avif"sv || brand == "avis"sv || brand == "heic"sv || brand == "heix"sv ||
        brand == "mif1"sv || brand == "msf1"sv)
        return picture;
    if (brand == "M4A "sv || brand == "M4B "sv)
        return sound;
    return video;
}

std::string_view signatureReason(std::string_view bytes)
{
    for (const auto& signature : signatures)
        if (bytes.starts_with(signature.magic))
            return signature.reason;
    if (isBitmap(bytes))
        return picture;
    if (isBzip2(bytes))
        return archive;
    // "ID3" and a major version 2 to 4: the tag in front of an MP3.
    if (bytes.size() >= 10 && bytes.starts_with("ID3"sv) && byteAt(bytes, 3) >= 2 &&
        byteAt(bytes, 3) <= 4)
        return sound;
    if (const auto reason = riffReason(bytes); !reason.empty())
        return reason;
    return isoMediaReason(bytes);
}

bool hasByteOrderMark(std::string_view bytes)
{
    // UTF-32 LE before UTF-16 LE: its mark begins with the other.
    for (const auto mark :
         {"\xEF\xBB\xBF"sv, "\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv})
        if (bytes.starts_with(mark))
            return true;
    return false;
}

// TAB, LF, VT, FF, CR, the DOS end-of-file mark and ESC (colours in a
// terminal log) belong in texts; the other C0 bytes and DEL do not.
bool isControl(unsigned byte)
{
    if (byte == 0x7F)
        return true;
    if (byte >= 0x20 || (byte >= 0x09 && byte <= 0x0D))
        return false;
    return byte != 0x1A && byte != 0x1B;
}

// Whether the bytes from first on, every step-th, are text by their share of
// control bytes. An empty selection is not.
bool mostlyText(std::string_view bytes, std::size_t first, std::size_t step)
{
    std::size_t total = 0;
    std::size_t control = 0;
    for (std::size_t i = first; i < bytes.size(); i += step) {
        ++total;
        control += isControl(byteAt(bytes, i));
    }
    return total > 0 && control * 100 <= total * maxControlPercent;
}

// UTF-16 of Latin text without a mark: one half of the bytes nearly all NUL,
// the other half text.
bool isUtf16WithoutMark(std::string_view bytes)
{
    for (const std::size_t nulHalf : {0, 1}) {
        std::size_t total = 0;
        std::size_t nuls = 0;
        for (std::size_t i = nulHalf; i < bytes.size(); i += 2) {
            ++total;
            nuls += bytes[i] == '\0';
        }
        if (total > 0 && nuls * 100 >= total * minNulPercentOfUtf16Half &&
            mostlyText(bytes, 1 - nulHalf, 2))
            return true;
    }
    return false;
}

FileContentVerdict text()
{
    return {FileContentKind::Text, {}};
}

FileContentVerdict binary(std::string_view reason)
{
    return {FileContentKind::Binary, std::string(reason)};
}

} // namespace

FileContentVerdict classifyFileStart(std::string_view bytes)
{
    if (const auto reason = signatureReason(bytes); !reason.empty())
        return binary(reason);
    if (hasByteOrderMark(bytes))
        return text();
    // Old editors padded texts with NUL bytes up to a block size.
    const std::size_t lastNonNul = bytes.find_last_not_of('\0');
    if (lastNonNul == std::string_view::npos)
        return bytes.empty() ? text() : binary(binaryData);
    const std::string_view content = bytes.substr(0, lastNonNul + 1);
    if (isUtf16WithoutMark(content) || mostlyText(content, 0, 1))
        return text();
    // "MZ" starts texts too; only with binary data after it is it a program.
    return binary(content.starts_with("MZ"sv) ? program : binaryData);
}

FileContentVerdict classifyFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return text();
    std::string sample(sampleSize, '\0');
    in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    if (in.bad())
        return text();
    sample.resize(static_cast<std::size_t>(in.gcount()));
    return classifyFileStart(sample);
}

namespace {

bool validUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned lead = byteAt(bytes, i);
        std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
        if (length == 0)
            return false;
        // A sample may cut the last character short.
        if (i + length > bytes.size())
            return true;
        for (std::size_t k = 1; k < length; ++k)
            if ((byteAt(bytes, i + k) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

} // namespace

PlainTextFacts plainTextFacts(const std::string& path)
{
    PlainTextFacts facts;
    facts.charset = "UTF8";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return facts;
    std::string sample(sampleSize, '\0');
    in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    sample.resize(static_cast<std::size_t>(in.gcount()));
    if (sample.starts_with("\xff\xfe"sv) || sample.starts_with("\xfe\xff"sv))
        facts.charset = "UNICODE";
    else if (!validUtf8(sample))
        facts.charset = "MS_1252";

    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, sampleSize);
    std::string end(static_cast<std::size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(end.data(), tail);
    end.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t last = end.find_last_not_of('\0');
    facts.paddingNuls = last == std::string::npos ? end.size() : end.size() - last - 1;
    return facts;
}

} // namespace dv
