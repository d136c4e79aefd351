#pragma once
// The common area: a folder several users share, marked by the empty file
// aCommonFolder and holding four subfolders with their description files.
#include <array>
#include <string>

namespace workspace {

inline constexpr const char* kCommonMarker = "aCommonFolder";
inline constexpr std::array<const char*, 4> kCommonSubfolders = {"S-スクリプト", "スクリプト", "データ",
                                                                  "プロジェクト"};

// Prepares the folder from the template (the system root's "共通"): the
// marker file, the missing subfolders and their missing description files.
// False when a step fails (the steps done stay done).
bool setupCommonFolder(const std::string& folder);
bool setupCommonFolder(const std::string& folder, const std::string& templateFolder);

// The folder a path chosen in the common-folder dialog stands for: choosing
// the marker file chooses its folder.
std::string commonFolderOfChoice(const std::string& chosen);

}  // namespace workspace
