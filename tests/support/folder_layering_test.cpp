// Includes between the source folders only point down: the folder graph has no
// cycle, so each subsystem can be read and tested with what lies below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FolderGraph = std::map<std::string, std::set<std::string>>;

const std::vector<std::string> kFolders = {"driver", "editor", "check", "extract", "reference", "support", "element", "catalogue", "action",
                                           "sound",  "index",   "motion",  "led",     "archive",   "refpkg",    "picture"};

// The folders each folder's sources include from, itself left out.
FolderGraph ReadFolderGraph(const std::filesystem::path& root) {
  const std::regex include(R"(#include\s*"([a-z_]+)/)");
  FolderGraph graph;
  for (const std::string& folder : kFolders) {
    graph[folder];
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root / folder)) {
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it) {
        const std::string target = (*it)[1];
        const bool known = std::find(kFolders.begin(), kFolders.end(), target) != kFolders.end();
        if (known && target != folder) graph[folder].insert(target);
      }
    }
  }
  return graph;
}

// A cycle as "a -> b -> a", or "" when the graph has none.
std::string FindCycle(const FolderGraph& graph) {
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::string cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    auto edges = graph.find(folder);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          auto from = std::find(path.begin(), path.end(), next);
          for (auto it = from; it != path.end(); ++it) cycle += *it + " -> ";
          cycle += next;
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, edges] : graph) {
    if (state[folder] == 0 && visit(folder)) return cycle;
  }
  return "";
}

TEST(FolderLayering, CyclesAreFound) {
  const struct {
    const char* name;
    FolderGraph graph;
    std::string cycle;
  } kCases[] = {
      {"a chain", {{"driver", {"action"}}, {"action", {"support"}}, {"support", {}}}, ""},
      {"a diamond", {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d"}}, {"d", {}}}, ""},
      {"two folders", {{"action", {"motion"}}, {"motion", {"action"}}}, "action -> motion -> action"},
      {"a longer loop", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"d", "b"}}, {"d", {}}}, "b -> c -> b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cycle, FindCycle(c.graph));
  }
}

TEST(FolderLayering, SourceFoldersIncludeOnlyDownwards) {
  const FolderGraph graph = ReadFolderGraph(VORTANEX_SOURCE_DIR);
  EXPECT_EQ("", FindCycle(graph));
  // The bottom stays the bottom, and the entry points stay on top.
  EXPECT_TRUE(graph.at("support").empty());
  for (const auto& [folder, edges] : graph) EXPECT_EQ(0u, edges.count("driver")) << folder;
  // A capability of the tool sits just below the entry points and above what it reads.
  for (const auto& [folder, edges] : graph) {
    if (folder != "driver") {
      EXPECT_EQ(0u, edges.count("extract")) << folder;
      // The language server shows the checker's findings as an editor's diagnostics.
      if (folder != "editor") {
        EXPECT_EQ(0u, edges.count("check")) << folder;
      }
    }
  }
  EXPECT_EQ(0u, graph.at("catalogue").count("extract"));
}

}  // namespace
