// tncclock on a real terminal, as the operator sees it: the screen cleared, then the French
// texts of code page 437 shown right in UTF-8. Holds for the Linux build and, through the
// Windows console under Wine, for the Windows build.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pseudo_terminal.h"
#include "testkit/process.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testkit::visible;

TEST(Screen, IsClearedAndTheTextsReadRightOnAUtf8Terminal) {
  testkit::TempDir dir;
  tnc2sim::PseudoTerminal screen(tnc2sim::Start::cooked);
  tnc2sim::PseudoTerminal com1;
  tnc2sim::PseudoTerminal com2;
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"TNCCLOCK_COM1", com1.device()}, {"TNCCLOCK_COM2", com2.device()}, {"LC_ALL", "C.UTF-8"}};
  options.stdout_device = screen.device();
  testkit::Child run("tncclock", {"1,9600"}, options);
  ASSERT_EQ(visible(com1.receive(1, 5s)), visible("\r"));
  com1.send(":");
  EXPECT_NE(com1.receive_all(500ms).find("DA "), std::string::npos);
  EXPECT_EQ(run.wait().status, 0);

  std::string shown = screen.receive_all(300ms);
  std::size_t home = shown.find("\x1b[H");
  std::size_t request = shown.find("Mettez votre TNC2");
  ASSERT_NE(request, std::string::npos) << visible(shown);
  EXPECT_LT(home, request) << "the screen is cleared first: " << visible(shown);
  EXPECT_NE(shown.find("DAYTIME mis \xC3\xA0 jour"), std::string::npos) << visible(shown);
}

}  // namespace
