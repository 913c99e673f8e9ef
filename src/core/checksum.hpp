#pragma once
// Data-file signatures: whether the data the engine runs on is the data that
// was signed.

#include <string>

// Compares a document about to be parsed with its signed digest.
void verify_data_file(const std::string& path, const std::string& contents);
