/*
 * Edits the grouping of one column and converts it to and from the texts the two pages show. A
 * numeric column is edited as a separate vector of SplitRow: splitRows fills it, and only
 * commitNumeric writes its bounds and names back, after the check passes. A category column is
 * edited directly in its record. There Member.index ties an entry to a fetched value, whose flag
 * in column.assigned hides it from the value list while a group holds it. commitPage picks the
 * commit by column type, and throughout an empty message means success.
 */
#include "dialogs/prep/GroupingPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/RealText.h"
#include "platform/TextConvert.h"

namespace grouping {

namespace {

// The number with at least one and at most `most` decimals.
std::string decimals(double v, int most) {
  // `most` must be at least 1. Without a point, npos + 2 wraps to 1 and the loop would cut zeros
  // off the whole number. With most = 4, 2.5 goes from "2.5000" to "2.5", and 3 stops at "3.0".
  std::string s = platform::printfRealText(v, 'f', most);
  const size_t point = s.find('.');
  while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  // A small negative value rounds to a signed zero: -0.00001 with four decimals gives "-0.0000",
  // cut to "-0.0".
  if (s == "-0.0") s = "0.0";
  return s;
}

std::optional<double> number(const std::string& text) { return platform::parseNumber(text); }

bool blank(const std::string& text) { return nodedlg::trimmed(text).empty(); }

// The open entry kept at the end of a group, where a member can be typed. Index -1 marks any entry
// that is not tied to a fetched value.
const Member kBlank{"", -1};

}  // namespace

std::string formatSplit(double v) { return decimals(v, 4); }
std::string formatEdge(double v) { return decimals(v, 3); }
std::string formatAxis(double v) {
  std::string s = decimals(v, 3);
  // 0.25 becomes ".25", -0.5 becomes "-.5" and zero becomes ".0"; 10.5 stays as it is.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

// ---------------------------------------------------------------- numeric page

std::vector<SplitRow> splitRows(const Column& column) {
  // The inner bound is left blank, so anySplitFilled is false and committing this table untouched
  // leaves the column unspecified.
  if (!column.splitLower) return {{"-inf", "", defaultGroupName(1), ""}, {"", "inf", defaultGroupName(2), ""}};
  const std::vector<std::string>& lower = *column.splitLower;
  std::vector<SplitRow> rows;
  // The record holds lower bounds only; each upper bound is the next row's lower. "-inf", "10",
  // "20" give the rows -inf to 10, 10 to 20 and 20 to inf.
  for (size_t i = 0; i < lower.size(); ++i)
    rows.push_back({lower[i], i + 1 < lower.size() ? lower[i + 1] : "inf",
                    i < column.splitNames.size() ? column.splitNames[i] : "", ""});
  return rows;
}

void changeGroupCount(std::vector<SplitRow>& rows, int32_t g) {
  if (g < 1) return;
  const size_t former = rows.size();
  // The former last row may now be an inner one, so its "inf" must go. Its blank upper matches the
  // blank lower of the row added after it.
  if (former > 0) rows.back().upper.clear();
  if (static_cast<size_t>(g) > former) {
    rows.resize(g);
    // Growing from 2 to 4 renames rows 2, 3 and 4 to G02, G03 and G04, so a name typed in the
    // former last row is replaced, while earlier rows keep theirs.
    for (size_t i = former > 0 ? former - 1 : 0; i < rows.size(); ++i) rows[i].name = defaultGroupName(int(i + 1));
  } else {
    rows.resize(g);
  }
  // When rows were dropped, this replaces the bound that the new last row shared with the first
  // dropped one.
  rows.back().upper = "inf";
}

void clearRows(std::vector<SplitRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = {"", "", defaultGroupName(int(i + 1)), ""};
  if (rows.empty()) return;
  rows.front().lower = "-inf";
  rows.back().upper = "inf";
}

void storeUpper(std::vector<SplitRow>& rows, size_t row, const std::string& text) {
  if (row >= rows.size()) return;
  rows[row].upper = text;
  // Neighbouring rows share one split point, and commitNumeric stores only the lower bounds, so an
  // upper bound not copied here would be lost.
  if (row + 1 < rows.size()) rows[row + 1].lower = text;
}

void applyEqualSplit(std::vector<SplitRow>& rows, const std::vector<double>& points) {
  const size_t g = rows.size();
  // Row r takes point r - 1 as lower and point r as upper. Three rows with points 10 and 20.5
  // become -inf to 10.0, 10.0 to 20.5 and 20.5 to inf. If there are too few points, the bounds
  // without one are blank. Names and counts stay.
  for (size_t r = 0; r < g; ++r) {
    rows[r].lower = r == 0 ? "-inf" : r - 1 < points.size() ? formatSplit(points[r - 1]) : "";
    rows[r].upper = r + 1 == g ? "inf" : r < points.size() ? formatSplit(points[r]) : "";
  }
}

std::vector<double> intervalBounds(const std::vector<SplitRow>& rows) {
  std::vector<double> out;
  for (const SplitRow& r : rows) {
    // Row r fills elements 2r and 2r + 1. An unreadable bound takes the opposite extreme, so the
    // interval is empty: "" to "5" gives 1e20 to 5, where the lower lies above the upper.
    const auto lo = number(r.lower), hi = number(r.upper);
    out.push_back(r.lower == "-inf" ? -1e20 : lo ? *lo : 1e20);
    out.push_back(r.upper == "inf" ? 1e20 : hi ? *hi : -1e20);
  }
  return out;
}

bool anySplitFilled(const std::vector<SplitRow>& rows) {
  // Row 0 is skipped because its lower bound is the fixed "-inf", which says nothing about whether
  // the user entered a split.
  for (size_t i = 1; i < rows.size(); ++i)
    if (!blank(rows[i].lower)) return true;
  return false;
}

std::string checkSplitRows(const std::vector<SplitRow>& rows) {
  if (rows.size() >= 2) {
    // The split points start at row 1, as row 0 holds "-inf". A single row has no point to check.
    const auto first = number(rows[1].lower);
    if (!first) return kTypeMismatch;
    for (size_t i = 2; i < rows.size(); ++i) {
      const auto v = number(rows[i].lower);
      if (!v) return kTypeMismatch;
      if (*first >= *v)
        return "分割点(" + nodedlg::formatReal(*first) + ")>=分割点(" + nodedlg::formatReal(*v) + ")となっています";
    }
  }
  // Blank names are refused before the duplicate check, or two of them would both trim to "" and
  // be reported as duplicates. Names are compared trimmed, so "A" and "A " clash.
  std::set<std::string> seen;
  for (const SplitRow& r : rows)
    if (blank(r.name)) return "グループ名が設定されていないものがあります";
  for (const SplitRow& r : rows)
    if (!seen.insert(nodedlg::trimmed(r.name)).second) return "グループ名が重複しています";
  for (const SplitRow& r : rows)
    if (std::string m = separatorMessage(r.name); !m.empty()) return m;
  return "";
}

std::string commitNumeric(Column& column, const std::vector<SplitRow>& rows) {
  // Three outcomes: with a bound filled, the table is checked and stored; with none filled, an
  // earlier split is removed; with neither, nothing changes. A failed check returns before the
  // record is touched.
  if (anySplitFilled(rows)) {
    if (std::string m = checkSplitRows(rows); !m.empty()) return m;
    std::vector<std::string> lower, names;
    for (const SplitRow& r : rows) {
      lower.push_back(r.lower);
      names.push_back(r.name);
    }
    column.splitLower = lower;
    column.splitNames = names;
    column.prepared = true;
  } else if (column.splitLower) {
    // An absent list, not an empty one, is what makes isSpecified false for a numeric column.
    column.splitLower.reset();
    column.splitNames.clear();
  }
  return "";
}

void storeHistogram(Column& column, int32_t k, double maximum, double minimum, int32_t largest,
                    const std::vector<int32_t>& counts) {
  column.binCount = k;
  column.maximum = maximum;
  column.minimum = minimum;
  column.largest = largest;
  // At most k counts are copied and the next line pads with zeros, so binCounts has exactly k
  // elements whatever length the caller passes. A negative k counts as 0.
  column.binCounts.assign(counts.begin(), counts.begin() + std::min<size_t>(counts.size(), std::max(k, 0)));
  column.binCounts.resize(std::max(k, 0), 0);
  const double width = k > 0 ? (maximum - minimum) / k : 0;
  column.binLower.clear();
  // A range from 0 to 10 in 5 bins has width 2 and the lower edges 0, 2, 4, 6 and 8. If the width
  // is not finite, for instance because the difference overflows, each edge falls back to the
  // minimum.
  for (int32_t i = 0; i < k; ++i) column.binLower.push_back(std::isfinite(width) ? minimum + i * width : minimum);
  column.prepared = true;
}

Bar barGeometry(int32_t bin, int32_t k, int32_t count, int32_t largest, int pictureWidth, int pictureHeight) {
  const double step = static_cast<double>(pictureWidth) / std::max(k, 1);
  const double share = largest > 0 ? static_cast<double>(count) / largest : 0;
  // 100 twips are kept as the height of an empty bar, and the rest scales with the share. In a
  // picture 2100 high, 5 of a largest 10 gives top 2100 - 1000 - 100 = 1000 and height 1100; the
  // largest bin reaches top 0.
  const int top = static_cast<int>(std::lround(pictureHeight - share * (pictureHeight - 100) - 100));
  // Each bar starts 5 twips early and ends on its bin's right edge, so neighbours overlap by 5 and
  // rounding leaves no gap.
  return {static_cast<int>(std::lround(bin * step - 5)), static_cast<int>(std::lround(step + 5)), top,
          pictureHeight - top};
}

std::string barTip(const Column& column, int32_t bin) {
  // The running total includes the bar itself. With counts 3, 4, 5 and a lower edge of 2, bin 1
  // reads "2.0(4/7)". A bin outside the lists shows edge 0 and count 0.
  int64_t running = 0;
  for (int32_t i = 0; i <= bin && i < static_cast<int32_t>(column.binCounts.size()); ++i) running += column.binCounts[i];
  const double lower = bin < static_cast<int32_t>(column.binLower.size()) ? column.binLower[bin] : 0;
  const int32_t count = bin < static_cast<int32_t>(column.binCounts.size()) ? column.binCounts[bin] : 0;
  return formatEdge(lower) + "(" + std::to_string(count) + "/" + std::to_string(running) + ")";
}

std::string axisLabel(const Column& column, int i) {
  // Six labels divide the range into seven parts, so neither end is labelled: from 0 to 7 they run
  // from "1.0" to "6.0".
  const double step = (column.maximum - column.minimum) / 7;
  return formatAxis(column.minimum + (i + 1) * step);
}

// ---------------------------------------------------------------- category page

namespace {

// Keeps values, frequencies and assigned the same length, which the index lookups elsewhere rely
// on. Existing Member.index values would point into the old list, so callers must rebuild the
// groups afterwards.
void takeValues(Column& c, const std::vector<std::string>& values, const std::vector<int32_t>& counts) {
  c.values = values;
  c.frequencies = counts;
  c.frequencies.resize(values.size(), 0);
  c.assigned.assign(values.size(), false);
}

// Groups count from 1 because column 0 of the table holds the row headings.
bool isGroup(const Column& c, int32_t group) {
  return group >= 1 && group <= c.groupCount && group <= static_cast<int32_t>(c.groups.size());
}

}  // namespace

void makeDefaultGroups(Column& column, const std::vector<std::string>& values, const std::vector<int32_t>& counts,
                       int32_t g) {
  takeValues(column, values, counts);
  column.groups.clear();
  column.groupNames.clear();
  column.groupCount = 0;
  if (!values.empty()) {
    column.groupCount = g;
    for (int32_t i = 1; i <= g; ++i) {
      column.groupNames.push_back(defaultGroupName(i));
      column.groups.push_back({kBlank});
    }
  }
  // For a string column this flag alone means specified, so untouched default groups count as
  // specified until commitCategory clears it.
  column.prepared = true;
}

std::vector<std::pair<int32_t, std::string>> listEntries(const Column& column) {
  std::vector<std::pair<int32_t, std::string>> out;
  // The index travels with the text because the list leaves out assigned values, so a list
  // position is not a value index.
  for (size_t i = 0; i < column.values.size(); ++i)
    if (!column.assigned[i])
      out.emplace_back(static_cast<int32_t>(i), column.values[i] + " ... " + std::to_string(column.frequencies[i]));
  return out;
}

std::vector<std::vector<std::string>> groupTable(const Column& column) {
  size_t most = 0;
  for (int32_t g = 0; g < column.groupCount; ++g) most = std::max(most, column.groups[g].size());
  // Rows 0 to 2 hold the heading, group name and count, so member m is in row m + 3.
  // removeMembers, canEditCell and storeCell depend on this offset.
  std::vector<std::vector<std::string>> t(3 + most, std::vector<std::string>(column.groupCount + 1));
  t[1][0] = "ｸﾞﾙｰﾌﾟ名";
  t[2][0] = "件 数";
  for (size_t r = 3; r < t.size(); ++r) t[r][0] = std::to_string(r - 2);
  for (int32_t g = 0; g < column.groupCount; ++g) {
    t[0][g + 1] = "ｸﾞﾙｰﾌﾟ" + std::to_string(g + 1);
    t[1][g + 1] = column.groupNames[g];
    int64_t sum = 0;
    for (size_t m = 0; m < column.groups[g].size(); ++m) {
      const Member& member = column.groups[g][m];
      // Typed members have no frequency and add nothing. Fetched "A" with 5 and "B" with 2 plus a
      // typed "X" give the count 7 and the cells "< A >", "< B >" and "X".
      if (member.index >= 0) sum += column.frequencies[member.index];
      t[3 + m][g + 1] = member.index >= 0 ? "< " + member.text + " >" : member.text;
    }
    t[2][g + 1] = std::to_string(sum);
  }
  return t;
}

void assignValues(Column& column, int32_t group, const std::vector<int32_t>& selected) {
  if (!isGroup(column, group)) return;
  std::vector<Member>& members = column.groups[group - 1];
  std::vector<Member> out;
  // The group is rebuilt in a fixed order: fetched members it had, newly assigned ones in value
  // order, typed ones, then one blank entry.
  for (const Member& m : members)
    if (m.index >= 0) out.push_back(m);
  std::vector<int32_t> chosen(selected);
  std::sort(chosen.begin(), chosen.end());
  for (int32_t i : chosen) {
    // Skipping assigned values keeps a value in one group only, and also drops repeated indexes in
    // the selection, since the flag is set on first use.
    if (i < 0 || i >= static_cast<int32_t>(column.values.size()) || column.assigned[i]) continue;
    column.assigned[i] = true;
    out.push_back({column.values[i], i});
  }
  for (const Member& m : members)
    if (m.index < 0 && !blank(m.text)) out.push_back(m);
  out.push_back(kBlank);
  members = std::move(out);
}

bool removeMembers(Column& column, int32_t group, int32_t firstRow, int32_t lastRow) {
  // The heading, name and count rows cannot be deleted, so a selection touching them is refused
  // whole.
  if (!isGroup(column, group) || firstRow < 3 || lastRow < 3) return false;
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  std::vector<Member>& members = column.groups[group - 1];
  std::vector<Member> kept;
  for (size_t m = 0; m < members.size(); ++m) {
    const int32_t row = static_cast<int32_t>(m) + 3;
    if (row >= firstRow && row <= lastRow) {
      // Clearing the flag puts the value back into the list from listEntries.
      if (members[m].index >= 0) column.assigned[members[m].index] = false;
    } else if (!blank(members[m].text)) {
      kept.push_back(members[m]);
    }
  }
  // Blank entries were left out above, so exactly one open entry ends the group.
  kept.push_back(kBlank);
  members = std::move(kept);
  return true;
}

// groupNames may stay longer than groups after shrinking, so loops over names must stop at
// groupCount. Going from 4 to 2 and back to 3 gives the third group its old name but no members.
void setGroupCount(Column& column, int32_t g) {
  if (g == column.groupCount || g < 0) return;
  if (g > column.groupCount) {
    for (int32_t j = column.groupCount + 1; j <= g; ++j) {
      column.groups.push_back({kBlank});
      // The name list keeps the names of groups dropped before.
      if (static_cast<int32_t>(column.groupNames.size()) < j) column.groupNames.push_back(defaultGroupName(j));
    }
  } else {
    // The values of dropped groups must be released before resize destroys the members, or they
    // would stay hidden from the value list with no group holding them.
    for (int32_t j = g; j < static_cast<int32_t>(column.groups.size()); ++j)
      for (const Member& m : column.groups[j])
        if (m.index >= 0) column.assigned[m.index] = false;
    column.groups.resize(g);
  }
  column.groupCount = g;
}

bool canEditCell(const Column& column, int32_t row, int32_t col) {
  if (!isGroup(column, col)) return false;
  if (row == 1) return true;
  if (row < 3) return false;
  const std::vector<Member>& members = column.groups[col - 1];
  const size_t m = static_cast<size_t>(row - 3);
  // Fetched members are locked because their text must match the value at their index. Typed
  // entries and cells below the last member are open.
  return m >= members.size() || members[m].index < 0;
}

void storeCell(Column& column, int32_t row, int32_t col, const std::string& text) {
  if (!canEditCell(column, row, col)) return;
  if (row == 1) {
    column.groupNames[col - 1] = text;
    return;
  }
  std::vector<Member>& members = column.groups[col - 1];
  // The member's position counted from 1, so row 3 gives 1. Text typed further down is appended
  // directly after the last member: with two members, typing in row 8 makes the third, shown in
  // row 5.
  const size_t number = static_cast<size_t>(row - 2);
  if (members.size() < number) members.push_back({text, -1});
  else members[number - 1] = {text, -1};
}

bool hasMembers(const Column& column) {
  for (int32_t g = 0; g < column.groupCount; ++g)
    for (const Member& m : column.groups[g])
      if (!blank(m.text)) return true;
  return false;
}

std::string checkCategory(const Column& column) {
  // A page with no members passes, as commitCategory then simply makes the column unspecified.
  if (!hasMembers(column)) return "";
  for (int32_t g = 0; g < column.groupCount; ++g) {
    bool any = false;
    for (const Member& m : column.groups[g]) any = any || !blank(m.text);
    if (!any) return "未指定グループがあります";
  }
  // One set spans all groups, as a value may belong to only one of them. Texts are compared
  // trimmed.
  std::set<std::string> seen;
  for (int32_t g = 0; g < column.groupCount; ++g)
    for (const Member& m : column.groups[g])
      if (!blank(m.text) && !seen.insert(nodedlg::trimmed(m.text)).second)
        return "指定内容(" + nodedlg::trimmed(m.text) + ")が重複しています。";
  for (int32_t g = 0; g < column.groupCount; ++g) {
    if (std::string msg = separatorMessage(column.groupNames[g]); !msg.empty()) return msg;
    for (const Member& m : column.groups[g])
      if (std::string msg = separatorMessage(m.text); !msg.empty()) return msg;
  }
  return "";
}

std::string commitCategory(Column& column) {
  if (std::string m = checkCategory(column); !m.empty()) return m;
  if (!hasMembers(column)) column.prepared = false;
  return "";
}

std::string commitPage(Column& column, const std::vector<SplitRow>& rows) {
  const std::string message = column.isString() ? commitCategory(column) : commitNumeric(column, rows);
  // This test must follow the commit, which decides whether the column is still specified. An
  // unspecified column is not written, so its result name does not matter.
  if (!message.empty() || !isSpecified(column)) return message;
  return separatorMessage(column.resultName);
}

void restoreCategory(Column& column, const std::vector<std::string>& values, const std::vector<int32_t>& counts,
                     const std::vector<std::string>& pairs) {
  takeValues(column, values, counts);
  column.groups.clear();
  column.groupNames.clear();
  column.groupCount = 0;
  // Groups arise in the order their names first appear: A,G01,B,G02,C,G01 gives G01 with A and C,
  // and G02 with B. A last value without a name is ignored.
  for (size_t p = 0; p + 1 < pairs.size(); p += 2) {
    const std::string& value = pairs[p];
    const std::string& name = pairs[p + 1];
    auto at = std::find(column.groupNames.begin(), column.groupNames.end(), name);
    if (at == column.groupNames.end()) {
      column.groupNames.push_back(name);
      column.groups.emplace_back();
      // push_back may have invalidated the iterator, so it is taken anew. Names and groups grow
      // together, which makes its position the group's index too.
      at = column.groupNames.end() - 1;
    }
    Member m{value, -1};
    auto found = std::find(column.values.begin(), column.values.end(), value);
    if (found != column.values.end()) {
      m.index = static_cast<int32_t>(found - column.values.begin());
      column.assigned[m.index] = true;
    }
    column.groups[at - column.groupNames.begin()].push_back(m);
  }
  // Fetched members go before typed ones, as in assignValues; the stable version keeps the file's
  // order within each part.
  for (auto& group : column.groups)
    std::stable_partition(group.begin(), group.end(), [](const Member& m) { return m.index >= 0; });
  column.groupCount = static_cast<int32_t>(column.groups.size());
  column.prepared = true;
}

}  // namespace grouping
