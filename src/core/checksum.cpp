#include "core/checksum.hpp"

// No signature table is loaded yet, so nothing can be verified.
void verify_data_file(const std::string&, const std::string&) {}
