// Result tables' column names: a repeated name suffixed with the first free
// number, and the names before that taken back from the suffixed ones where
// they can be told.
#include <gtest/gtest.h>

#include "platform/ColumnNames.h"

using Names = std::vector<std::string>;

TEST(ColumnNames, ARepeatedNameTakesTheFirstFreeSuffixAndComesBack) {
  const struct {
    Names names, unique;
    std::vector<std::pair<std::string, std::string>> renamed;
  } cases[] = {
      {{"x", "y"}, {"x", "y"}, {}},
      {{"予測値", "予測値", "確信度"}, {"予測値", "予測値_2", "確信度"}, {{"予測値", "予測値_2"}}},
      {{"y", "予測値", "確信度", "c1", "確信度"}, {"y", "予測値", "確信度", "c1", "確信度_2"}, {{"確信度", "確信度_2"}}},
      // A name another column has is never given: "a_2" is taken.
      {{"a", "b", "a", "a_2", "a"}, {"a", "b", "a_3", "a_2", "a_4"}, {{"a", "a_3"}, {"a", "a_4"}}},
      {{"a_2", "a", "a"}, {"a_2", "a", "a_3"}, {{"a", "a_3"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> renamed;
    EXPECT_EQ(platform::uniqueColumnNames(c.names, renamed), c.unique);
    EXPECT_EQ(renamed, c.renamed);
    EXPECT_EQ(platform::namesBeforeUnique(c.unique), c.names);
  }
  // Names that no renaming gave stay as they are.
  EXPECT_EQ(platform::namesBeforeUnique({"a", "a_2"}), (Names{"a", "a"}));
  EXPECT_EQ(platform::namesBeforeUnique({"a", "a_1", "a_02", "b_2"}), (Names{"a", "a_1", "a_02", "b_2"}));
  EXPECT_EQ(platform::renamedColumnText("予測値", "予測値_2"),
            "結果の列名「予測値」が重複するため、後の列を「予測値_2」としました。");
}
