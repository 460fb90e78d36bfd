#pragma once

// The tested person, as the Subject dialog and the data files keep it.

#include <cstdint>
#include <string>

// Texts are Windows-1252 bytes; conversion happens at the UI boundary.
// Stored as a 32-bit integer in the data files; other values read from a file are kept.
enum class Sex : int32_t { Female = 0, Male = 1 };

struct SubjectInfo
{
    std::string name;
    Sex sex = Sex::Male;
    int32_t age = 0;
    int32_t height = 0;
    int32_t weight = 0;
    std::string comment1;
    std::string comment2;
    std::string comment3;

    bool operator==(const SubjectInfo&) const = default;
};
