// The build's resource pipeline: a description compiled by orvela-rescomp into
// a module file and into an embedded image gives the same resources.
#include <gtest/gtest.h>

#include "framework/resources.h"

// Without extern, a const at namespace scope would have internal linkage and need an initialiser
// here, instead of naming the array that is linked in.
extern const std::uint8_t pipeline_test_image[];
extern const std::size_t pipeline_test_image_size;

namespace {

void ExpectPipelineResources(const CResourceModule& m) {
  std::map<UINT, std::u16string> strings{{1, u"Eins\tzwei\ndrei"}, {2, u"\u00c4rger \\ \"quoted\" \xD83D\xDE00"}};
  EXPECT_EQ(m.strings, strings);
  std::vector<MenuItem> menu{MenuItem{u"&Top", 0, {MenuItem{u"&Item", 40001, {}}}}};
  EXPECT_EQ(m.menus, (std::map<UINT, std::vector<MenuItem>>{{7, menu}}));
  // The braces hold flags, key and command in that order. 0x1F sets the five ACCEL flags together:
  // 0x01, 0x02, 0x04, 0x08 and 0x10.
  EXPECT_EQ(m.accelerators, (std::map<UINT, std::vector<AccelEntry>>{{7, {{0x1F, 0x41, 40001}}}}));
}

}  // namespace

TEST(ResourcePipeline, EmbeddedImageHoldsTheDescription) {
  std::string why;
  auto m = CResourceModule::FromImage(pipeline_test_image, pipeline_test_image_size, &why);
  ASSERT_NE(m, nullptr) << why;
  ExpectPipelineResources(*m);
}

TEST(ResourcePipeline, ModuleFileHoldsTheSameImage) {
  HINSTANCE h = AfxLoadResourceModule(CString::FromUtf8(ORVELA_PIPELINE_MODULE));
  ASSERT_NE(h, nullptr) << ORVELA_PIPELINE_MODULE;
  ASSERT_NE(AfxModuleResources(h), nullptr);
  ExpectPipelineResources(*AfxModuleResources(h));
  // Writing the loaded module out again must give the embedded bytes exactly, so this also relies
  // on ToImage laying out equal resources the same way.
  std::vector<std::uint8_t> embedded(pipeline_test_image, pipeline_test_image + pipeline_test_image_size);
  EXPECT_EQ(AfxModuleResources(h)->ToImage(), embedded);
  AfxFreeResourceModule(h);
}
