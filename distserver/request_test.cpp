#include "request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace distserver {
namespace {

TEST(Request, AddressingLineGivesListAndSender) {
  struct Case {
    std::string chunk;
    std::string list_name;
    std::string sender;
  };
  const Case cases[] = {
      {"SP DXNEWS < LA9XYZ\n", "DXNEWS", "LA9XYZ"},
      {"SP  DXNEWS\t<\t\tla9xyz @ LA1B extra\n", "DXNEWS", "la9xyz"},
      {"SP DXNEWS <\n", "DXNEWS", ""},
      {"SP\n", "", ""},
      {"\n", "", ""},
  };
  for (const Case& c : cases) {
    Request request;
    take_addressing(c.chunk, request);
    EXPECT_EQ(request.list_name, c.list_name) << c.chunk;
    EXPECT_EQ(request.sender, c.sender) << c.chunk;
  }
}

// Which chunks of a body the route filter keeps, after a subject chunk that ended its line.
std::vector<bool> kept(const std::vector<std::string>& chunks, bool at_line_start = true) {
  RouteFilter filter(at_line_start);
  std::vector<bool> keep;
  for (const std::string& chunk : chunks) keep.push_back(filter.keep(chunk));
  return keep;
}

TEST(Request, RouteLinesAreDroppedWhereverTheyStand) {
  EXPECT_EQ(kept({"R:030105/0704Z @:LA1B\n", "Hello\n", "R:x\n", "r:x\n", " R:x\n", "R:\n", "R\n"}),
            (std::vector<bool>{false, true, false, true, true, false, true}));
}

TEST(Request, TailOfALongOrdinaryLineIsAlwaysKept) {
  const std::string head(79, 'x');
  EXPECT_EQ(kept({head, "R:looks like a route line\n", "R:a route line\n"}),
            (std::vector<bool>{true, true, false}));
  EXPECT_EQ(kept({head, head, "R:tail\n"}), (std::vector<bool>{true, true, true}));
}

TEST(Request, LongRouteLineLosesOnlyItsRouteChunks) {
  const std::string route = "R:" + std::string(77, 'r');
  // The rest of a route line is a body line unless it too begins with "R:".
  EXPECT_EQ(kept({route, "rest\n", "next\n"}), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(kept({route, "R:" + std::string(77, 'r'), "R:end\n"}), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(kept({route, "\n"}), (std::vector<bool>{false, true}));
  // Once the rest was kept, the chunks after it belong to an ordinary line.
  EXPECT_EQ(kept({route, std::string(79, 'x'), "R:end\n"}), (std::vector<bool>{false, true, true}));
}

TEST(Request, RestOfALongSubjectLineIsNoRouteLine) {
  EXPECT_EQ(kept({"R:rest of the subject\n", "R:route\n"}, false), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace distserver
