// Writing a frame of the headless screen as a PNG file.
#ifndef KESTRANE_TOOLS_PNG_WRITER_H
#define KESTRANE_TOOLS_PNG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

// `pixels` are 0x00RRGGBB, row-major. Returns an error text, empty on success.
std::string WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

#endif
