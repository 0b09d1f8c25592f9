#pragma once
// A software package's own description as a description file would hold it: line
// 1 "NAME VERSION - SYNOPSIS", then the first paragraph of the long description,
// words wrapped at 45 columns, ten lines at most in all. Host only.

#include <string>
#include <string_view>

struct PackageFields {
    std::string_view name, version, synopsis;  // as the package stores them, UTF-8
    std::string_view paragraph;                // the first paragraph's lines, UTF-8
};

// The lines, separated by CR LF (none behind the last); empty without a name.
std::string package_description(const PackageFields& fields);

// The first paragraph of a long description: the lines up to the first blank one
// (or, in a Debian control file's form, up to a line of " .").
std::string_view first_paragraph(std::string_view description);
