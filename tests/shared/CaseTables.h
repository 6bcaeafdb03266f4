#pragma once

// Tables that two suites run: a QtTest suite through the real window on
// Linux, and the core's suite on the core alone, on every platform. Each row
// states what the design fixes; strings are UTF-8.

#include <string>
#include <vector>

// A picture file, and the description a listener is given of it.
struct DescriptionCase
{
    std::string name;
    std::string file;
    std::string description;
};
std::vector<DescriptionCase> descriptionCases();

// A file name, and whether its extension has a picture reader.
struct ExtensionCase
{
    std::string name;
    bool loads;
};
std::vector<ExtensionCase> extensionCases();

// A folder's name as the system stores it, and as an error message shows it.
struct VisibleTextCase
{
    std::string name;
    std::string stored;
    std::string shown;
};
std::vector<VisibleTextCase> visibleTextCases();
