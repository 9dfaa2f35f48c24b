#pragma once

#include <string>
#include <vector>

namespace dv::fake {

// Names that must travel through every list operation byte for byte.
inline std::vector<std::string> oddNames()
{
    return {"/home/ann/My Documents/annual report 2024.docx",
            "/home/ann/\"quoted\" and 'single' & <angle>.doc",
            "/home/ann/line one\nline two\r.docx",
            "/home/ann/Отчёт/報告書 ελληνικά עברית.docx",
            "/home/ann/" + std::string(260, 'x') + ".docx",
            "/home/ann/tab\there %1 %% C:\\back\\slash.doc"};
}

} // namespace dv::fake
