#pragma once
// Standard Base64 (the "+/" alphabet with "=" fill), with optional line
// breaks in the encoder. The decoder skips every byte outside the alphabet,
// so line breaks and other white space are harmless; "=" reads as zero and
// shortens the output only in the group it ends. Nothing here fails: bad
// input gives short or empty output.

#include <string>
#include <vector>

// A newline follows every group that fills a line to `line_length`
// characters or more; a line length of 0 or less means one unbroken line.
std::vector<char> encode_base64(const std::vector<char> &data, int line_length);
std::string encode_base64(const std::string &data, int line_length);

std::vector<char> decode_base64(const std::vector<char> &text);
std::string decode_base64(const std::string &text);
