// mc-ocr, the OCR engine beside the helper, reads the text of a small image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"

namespace tracemark {
namespace {

#ifdef TRACEMARK_HELPER

TEST(McOcrTest, ReadsTheWordInABitmapBesideTheHelper) {
  const std::filesystem::path ocr = TRACEMARK_MC_OCR;
  ASSERT_EQ(ocr.parent_path(), std::filesystem::path(TRACEMARK_HELPER).parent_path());
  ChildProcess::Run run;
  run.program = ocr;
  // A 9-letter word drawn in a 5x7 bitmap font, six pixels per dot.
  run.arguments = {ocr, TRACEMARK_TEST_DATA "/ocr/mellowcap.pbm", "stdout", "-l", "eng", "--psm",
                   "7"};
  // One thread: tesseract's OpenMP workers crawl on a machine busy with tests.
  run.extraEnv = {"OMP_THREAD_LIMIT=1"};
  run.timeoutSeconds = 120;
  const ChildProcess::Outcome outcome = ChildProcess::start(run);
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "MELLOWCAP\n");
}

#else
TEST(McOcrTest, NeedsTheHelperBuild) { GTEST_SKIP() << "built without the helper"; }
#endif

}  // namespace
}  // namespace tracemark
