// The C++ source that embeds a resource image in a program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::rescomp {

// A translation unit that defines `const std::uint8_t SYMBOL[]` and
// `const std::size_t SYMBOL_size` (external linkage). With registerAsExecutable
// it also hands the image to AfxSetExecutableResources during static
// initialisation, so a program that links it has its resources before main().
std::string GenerateCppSource(const std::vector<std::uint8_t>& image, std::string_view symbol,
                              bool registerAsExecutable, std::string_view sourceName);

// True for a valid C++ identifier made of ASCII letters, digits and "_".
bool IsValidSymbol(std::string_view symbol);

}  // namespace orvela::rescomp
