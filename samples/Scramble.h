#pragma once

// The scrambling pair that hides the recorded sample paths in the settings,
// and the list-membership test. Shared helpers by nature; they live here
// beside their only user.

#include "platform/Interfaces.h"

#include <string>

namespace dv {

// Adds the key's byte codes, cycling through the key, to the text's UTF-8
// bytes (wrapping at 255). The result has as many bytes as the text. Yields
// to the message loop once per byte, so the window stays alive on long texts.
std::string ScrambleText(const std::string& text, const std::string& key, MessageLoop& loop);

// The inverse of ScrambleText for every byte from 1 to 255.
std::string UnscrambleText(const std::string& text, const std::string& key, MessageLoop& loop);

// True when some item's text equals `text` exactly (case-sensitive).
bool ListHasItem(const ListControl& list, const std::string& text);

// The settings store keeps text: scrambled bytes are stored as the Latin-1
// characters they are, and read back the same way. A character beyond
// Latin-1, or a malformed sequence, reads as "?", as a code page would map it.
std::string latin1ToUtf8(const std::string& bytes);
std::string utf8ToLatin1(const std::string& text);

} // namespace dv
