#pragma once

// Input documents made at test time, in every format the office reads.

#include <string>
#include <vector>

namespace dv::office_test {

struct TestDocument {
    std::string path;
    // Text that must come through a merge: the first and the last words of
    // the document, unique to it.
    std::string first;
    std::string last;
};

struct TestDocuments {
    TestDocument word97;           // .doc, plain paragraphs
    TestDocument tableAtStart;     // .docx starting with a table
    TestDocument tableAtEnd;       // .rtf ending with a table
    TestDocument image;            // .odt with an image between paragraphs
    TestDocument nonLatin;         // .docx in Greek, Cyrillic, Chinese and Arabic
    TestDocument listAndEdits;     // .docx: numbered list, tracked changes, a comment
    std::string passwordProtected; // .odt with a password
    std::string truncated;         // .docx cut short
    std::string notADocument;      // random bytes
    std::string missing;           // a path that does not exist

    std::vector<TestDocument> mergeable() const
    {
        return {word97, tableAtStart, tableAtEnd, image, nonLatin, listAndEdits};
    }
};

// Made once per test program, in the test office's work folder.
const TestDocuments& testDocuments();

} // namespace dv::office_test
