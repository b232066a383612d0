// The resource module loader on random images: each is refused with a reason
// or accepted, never a crash; an accepted image writes out as an image that is
// accepted again with the same resources, and that writes out unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/resources.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  std::unique_ptr<CResourceModule> module = CResourceModule::FromImage(data, size, &why);
  if (!module) {
    FUZZ_CHECK(!why.empty(), "an image of " << size << " bytes refused without a reason");
    return 0;
  }
  const std::vector<std::uint8_t> image = module->ToImage();
  std::string whyAgain;
  std::unique_ptr<CResourceModule> again =
      CResourceModule::FromImage(image.data(), image.size(), &whyAgain);
  FUZZ_CHECK(again != nullptr, "the written image is refused: " << whyAgain.c_str());
  FUZZ_CHECK(again->strings == module->strings, "strings changed on the way");
  FUZZ_CHECK(again->menus == module->menus, "menus changed on the way");
  FUZZ_CHECK(again->accelerators == module->accelerators, "accelerators changed on the way");
  FUZZ_CHECK(again->ToImage() == image, "the written image does not write out the same");
  return 0;
}
