// The binary data-sheet file (".qdt"): header, column names, the row marker,
// the cell block and the string lists.  The older column-major layout (no
// marker) is converted on reading and the file rewritten in the row layout.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"
#include "platform/FileWrite.h"
#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/SheetFileFormat.h"

namespace dslib {

namespace {

constexpr char kMarker[] = "kbx2005rowformat";
constexpr char kMarkerOdd[] = "kbx2005rowformar";  // followed by one byte to skip
constexpr int kMarkerLength = 16;
constexpr int64_t kCopyBytes = 4 << 20;  // transfer buffer of reads, writes and conversions
constexpr int kResultOutputWrite = 109;

// Output gathered in a buffer and written in large pieces.
class BufferedWriter {
 public:
  explicit BufferedWriter(platform::FileReplacement& file) : file_(file) { buf_.reserve(kCopyBytes); }
  bool put(const void* data, int64_t n) {
    if (!file_.ok()) return false;
    if (static_cast<int64_t>(buf_.size()) + n > kCopyBytes && !flush()) return false;
    if (n >= kCopyBytes) return write(data, n);
    buf_.append(static_cast<const char*>(data), n);
    return true;
  }
  bool put(const std::string& s) { return put(s.data(), static_cast<int64_t>(s.size())); }
  bool flush() {
    if (!buf_.empty()) file_.write(buf_);
    buf_.clear();
    return file_.ok();
  }
  // Straight to the file, past the buffer (flushed first).
  bool write(const void* data, int64_t n) {
    if (!flush()) return false;
    file_.write(std::string_view(static_cast<const char*>(data), static_cast<size_t>(n)));
    return file_.ok();
  }

 private:
  platform::FileReplacement& file_;
  std::string buf_;
};

char* conversionBuffer(int64_t n) {
  char* p = new (std::nothrow) char[n > 0 ? n : 1];
  if (!p) outOfMemoryExit("DataSheet::形式変換用メモリ確保に失敗しました.");
  return p;
}

// One column file of the conversion: a 4-byte cell width, then the cells.
struct TrsFile {
  std::unique_ptr<VMEM> file;
  int32_t width = 0;
  ~TrsFile() {
    if (file) {
      file->close();
      ::unlink(file->path().c_str());
    }
  }
};

std::unique_ptr<TrsFile> newTrs(int32_t width) {
  auto t = std::make_unique<TrsFile>();
  t->file = std::make_unique<VMEM>(make_temp_name(".trs"));
  t->width = width;
  if (!t->file->open("w+b") || !t->file->write(&width, 4)) return nullptr;
  return t;
}

// Converts the column-major cell block at `cellBlock` into a row-major file:
// one ".trs" file per column, joined pairwise until one remains.  The result
// is positioned at its first cell.
std::unique_ptr<TrsFile> convertColumnMajor(VMEM& in, int64_t cellBlock, int64_t rows,
                                            const std::vector<int32_t>& types) {
  std::unique_ptr<char[]> buf(conversionBuffer(kCopyBytes));
  std::vector<std::unique_ptr<TrsFile>> files;
  int64_t pos = cellBlock;
  for (int32_t type : types) {
    int32_t w = cell_width(type);
    auto t = newTrs(w);
    if (!t || !in.seek(pos, SEEK_SET)) return nullptr;
    for (int64_t left = rows * w; left > 0;) {
      int64_t n = std::min(left, kCopyBytes);
      if (!in.read(buf.get(), n) || !t->file->write(buf.get(), n)) return nullptr;
      left -= n;
    }
    pos += rows * w;
    files.push_back(std::move(t));
  }
  std::unique_ptr<char[]> a(conversionBuffer(kCopyBytes)), b(conversionBuffer(kCopyBytes));
  while (files.size() > 1) {
    std::vector<std::unique_ptr<TrsFile>> joined;
    for (size_t i = 0; i + 1 < files.size(); i += 2) {
      TrsFile& x = *files[i];
      TrsFile& y = *files[i + 1];
      auto t = newTrs(x.width + y.width);
      if (!t || !x.file->seek(4, SEEK_SET) || !y.file->seek(4, SEEK_SET)) return nullptr;
      const int64_t chunkRows = std::max<int64_t>(1, kCopyBytes / (x.width + y.width));
      for (int64_t r = 0; r < rows; r += chunkRows) {
        int64_t n = std::min(chunkRows, rows - r);
        if (!x.file->read(a.get(), n * x.width) || !y.file->read(b.get(), n * y.width))
          return nullptr;
        char* out = buf.get();
        for (int64_t k = 0; k < n; ++k) {
          std::memcpy(out, a.get() + k * x.width, x.width);
          std::memcpy(out + x.width, b.get() + k * y.width, y.width);
          out += x.width + y.width;
        }
        if (!t->file->write(buf.get(), n * t->width)) return nullptr;
      }
      joined.push_back(std::move(t));
      files[i].reset();  // joined files are removed at once
      files[i + 1].reset();
    }
    if (files.size() % 2 == 1) joined.push_back(std::move(files.back()));
    files = std::move(joined);
  }
  if (files.empty() || !files[0]->file->seek(4, SEEK_SET)) return nullptr;
  return std::move(files[0]);
}

bool readInt(VMEM& f, int32_t& v) { return f.read(&v, 4); }

}  // namespace

// ---------------------------------------------------------------- the format

bool read_sheet_header(VMEM& file, SheetFileHeader& h) {
  const int64_t fileSize = file.file_size();
  int32_t n = 0;
  h = SheetFileHeader{};
  if (!file.seek(0, SEEK_SET) || !readInt(file, n) || !readInt(file, h.rows) || n < 0 || h.rows < 0) return false;
  // Each column takes a type (4 bytes) and a name line (at least its line feed).
  if (8 + 5 * static_cast<int64_t>(n) > fileSize) return false;
  // A sheet of no columns is its counts and the layout marker: anything
  // more (a file of zero bytes, which reads as no columns and no rows) is no
  // sheet file.
  if (n == 0 && fileSize > 8 + kMarkerLength + 1) return false;
  h.types.resize(n);
  for (auto& t : h.types) {
    if (!readInt(file, t)) return false;
    if (t < kStringColumn || t > kRealColumn) return false;
    h.row_width += cell_width(t);
  }
  if (8 + 5 * static_cast<int64_t>(n) + static_cast<int64_t>(h.rows) * h.row_width > fileSize) return false;
  h.names.resize(n);
  for (auto& name : h.names)
    if (file.read_text_line(name) == 0) return false;
  const int64_t afterNames = file.tell();
  char marker[kMarkerLength];
  if (file.read(marker, kMarkerLength)) {
    if (std::memcmp(marker, kMarker, kMarkerLength) == 0) {
      h.row_layout = true;
    } else if (std::memcmp(marker, kMarkerOdd, kMarkerLength) == 0) {
      char skip;
      h.row_layout = file.read(&skip, 1);
    }
  }
  if (!h.row_layout && !file.seek(afterNames, SEEK_SET)) return false;
  h.cell_block = file.tell();
  return true;
}

std::string sheet_header_bytes(int32_t rows, const std::vector<int32_t>& types,
                               const std::vector<std::string>& names) {
  std::string out;
  auto putInt = [&](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  putInt(static_cast<int32_t>(types.size()));
  putInt(rows);
  for (int32_t t : types) putInt(t);
  for (const auto& name : names) {
    out += name;
    out += '\n';
  }
  out.append(kMarker, kMarkerLength);
  return out;
}

bool read_string_count(VMEM& file, int64_t fileSize, long& count) {
  std::string line;
  if (file.read_text_line(line) == 0) return false;
  count = std::strtol(line.c_str(), nullptr, 10);
  // Each string takes at least "i,\n": a count the rest of the file cannot
  // hold marks a damaged file, found before anything is allocated for it.
  return count >= 0 && count <= INT32_MAX && count <= (fileSize - file.tell()) / 3;
}

bool read_string_entry(VMEM& file, long count, long& index, std::string& text) {
  if (file.read_field(text) != ',') return false;
  index = std::strtol(text.c_str(), nullptr, 10);
  if (index < 0 || index >= count) return false;
  // A string ends at the first comma or line feed; the rest is dropped.
  if (file.read_field(text) == ',') file.skip_line();
  text.resize(std::strlen(text.c_str()));
  return true;
}

void append_string_count(std::string& out, int64_t count) {
  out += std::to_string(count);
  out += '\n';
}

void append_string_entry(std::string& out, int64_t index, const char* text, size_t length) {
  out += std::to_string(index);
  out += ',';
  out.append(text, length);
  out += '\n';
}

// ---------------------------------------------------------------- writing

bool DataSheet::strings_writable(std::string& why) {
  // Names end at their line feed: a name with a line feed would shift the
  // rest of the file.
  for (int c = 0; c < columnCount_; ++c) {
    if (names_[c].find('\n') != std::string::npos) {
      why = platform::frameText<platform::Frame::SheetNameHasLineFeed>(std::to_string(c + 1));
      return false;
    }
  }
  char buf[1024];
  for (int c = 0; c < columnCount_; ++c) {
    if (types_[c] != kStringColumn) continue;
    for (int i = 0; i < stringCounts_[c]; ++i) {
      const char* text = get_column_string(c, i, buf);
      if (text && std::strpbrk(text, ",\n")) {
        why = platform::frameText<platform::Frame::SheetStringHasSeparator>(names_[c], std::to_string(i));
        return false;
      }
    }
  }
  return true;
}

bool DataSheet::write_to_binary_file(const std::string& path) {
  lastError_.clear();
  lastErrorCode_ = 0;
  lastWriteFailure_ = {};
  if (!strings_writable(lastError_)) {
    lastErrorCode_ = kResultOutputWrite;
    return false;
  }
  // Written beside the target and renamed over it when complete: a failed
  // write leaves the old file whole, and a sheet still reading the old file
  // (paged sheets read their rows from the file they were loaded from) keeps
  // its contents.  A data sheet is a run's work file: the project's save
  // puts on the disk the ones it keeps, so it is not synced here.
  platform::FileReplacement file(path, platform::FileReplacement::kFreshMode,
                                 platform::FileReplacement::Durability::WholeOnly);
  if (!file.ok()) {
    lastError_ = "DataSheet::ファイル(" + path + ")を開けません.";
    lastErrorCode_ = kResultOutputWrite;
    return false;
  }
  BufferedWriter out(file);
  out.put(sheet_header_bytes(rowCount_, types_, names_));
  bool ok = out.flush();

  const int64_t cellBytes = static_cast<int64_t>(rowCount_) * rowWidth_;
  if (ok && allInMemory_) {
    ok = cellBytes == 0 || out.write(window_.data(), cellBytes);
  } else if (ok) {
    if (windowChanged_) ok = flush_window(windowStart_);
    ok = ok && ensure_store_open();
    window_.own_memory(static_cast<int64_t>(capacity_) * rowWidth_);  // filled below, not copied page by page
    for (int64_t r = 0; ok && r < rowCount_; r += capacity_) {
      int64_t n = std::min<int64_t>(capacity_, rowCount_ - r) * rowWidth_;
      ok = store_->read_at(window_.data(), r * rowWidth_, n) == n && out.write(window_.data(), n);
    }
    ok = load_window_rows(0) && ok;
  }

  char buf[1024];
  std::string line;
  for (int c = 0; ok && c < columnCount_; ++c) {
    if (types_[c] != kStringColumn) continue;
    line.clear();
    append_string_count(line, stringCounts_[c]);
    out.put(line);
    for (int i = 0; i < stringCounts_[c]; ++i) {
      const char* text = get_column_string(c, i, buf);
      if (!text) {
        ok = false;
        break;
      }
      line.clear();
      append_string_entry(line, i, text, std::strlen(text));
      ok = out.put(line);
    }
  }
  ok = out.flush() && ok && file.commit();
  if (!ok && file.renameFailed()) {
    lastError_ = "DataSheet::ファイル(" + path + ")を開けません.";
    lastErrorCode_ = kResultOutputWrite;
  } else if (!ok && lastError_.empty()) {
    // The reason of the step that failed: a full disk, a size limit, ... (a
    // failed write of the sheet's own row file keeps its reason aside).
    note_write_failure(path, file.error() ? file.error() : last_write_error());
  }
  return ok;
}

void DataSheet::note_write_failure(const std::string& path, int error) {
  lastError_ = error ? platform::frameText<platform::Frame::SheetFileRefused>(path, platform::writeFailureReason(error))
                     : platform::frameText<platform::Frame::SheetFileNotWritten>(path);
  lastErrorCode_ = kResultOutputWrite;
  lastWriteFailure_ = {path, error};
}

// ---------------------------------------------------------------- reading

bool DataSheet::read_from_binary_file(const std::string& path, const int32_t* selection) {
  return read_binary(path, selection);
}

bool DataSheet::copy_rows_from(VMEM& file, int64_t cellBlock, int fileWidth,
                               const std::vector<int32_t>& fileTypes, const int32_t* keep) {
  const int64_t rows = rowCount_;
  bool allKept = fileWidth == rowWidth_;
  if (rows == 0) return true;
  if (!file.seek(cellBlock, SEEK_SET)) return false;
  if (allKept) {
    if (allInMemory_) {
      window_.prepare_fill(0, rows * rowWidth_);
      return file.read(window_.data(), rows * rowWidth_);
    }
    // The store starts as the file's own cell block, read window by window
    // as the sheet is used; it is copied only when the sheet is changed.
    if (ensure_store_open() && store_->borrow(file, cellBlock, rows * rowWidth_)) return load_window_rows(0);
    for (int64_t r = 0; r < rows; r += capacity_) {
      int64_t n = std::min<int64_t>(capacity_, rows - r) * rowWidth_;
      if (r == 0) window_.prepare_fill(0, n);
      if (!file.read(window_.data(), n) || !write_store(window_.data(), r * rowWidth_, n))
        return false;
    }
    return load_window_rows(0);
  }
  // Some columns dropped: the kept cells of each row, row by row.
  std::vector<int> fileOffsets(fileTypes.size());
  for (size_t c = 0, off = 0; c < fileTypes.size(); ++c) {
    fileOffsets[c] = static_cast<int>(off);
    off += cell_width(fileTypes[c]);
  }
  const int64_t chunkRows = std::max<int64_t>(1, kCopyBytes / std::max(fileWidth, 1));
  std::unique_ptr<char[]> in(conversionBuffer(chunkRows * fileWidth));
  std::vector<char> row(std::max(rowWidth_, 1));
  for (int64_t r = 0; r < rows; r += chunkRows) {
    int64_t n = std::min(chunkRows, rows - r);
    if (!file.read(in.get(), n * fileWidth)) return false;
    for (int64_t k = 0; k < n; ++k) {
      const char* src = in.get() + k * fileWidth;
      int kept = 0;
      for (size_t c = 0; c < fileTypes.size(); ++c) {
        if (!keep[c]) continue;
        std::memcpy(row.data() + offsets_[kept], src + fileOffsets[c], cell_width(fileTypes[c]));
        ++kept;
      }
      if (!append_row(row.data())) return false;
    }
  }
  return allInMemory_ || load_window(0);
}

bool DataSheet::read_string_lists(VMEM& file, const std::vector<int32_t>& fileTypes,
                                  const int32_t* keep) {
  std::string text;
  const int64_t fileSize = file.file_size();
  int kept = 0;
  for (size_t c = 0; c < fileTypes.size(); ++c) {
    const bool isKept = keep[c] != 0;
    const int column = kept;
    if (isKept) ++kept;
    if (fileTypes[c] != kStringColumn) continue;
    long count = 0;
    if (!read_string_count(file, fileSize, count)) return false;
    if (!isKept) {
      for (long i = 0; i < count; ++i) file.skip_line();
      continue;
    }
    ensure_heap();
    stringOffsets_[column].assign(std::max<long>(count, 1), -1);
    stringCounts_[column] = static_cast<int>(count);
    for (long i = 0; i < count; ++i) {
      long index = 0;
      if (!read_string_entry(file, count, index, text)) return false;
      if (!set_column_string(column, static_cast<int>(index), text.c_str(),
                             static_cast<int64_t>(text.size()) + 1))
        return false;
    }
    stringCounts_[column] = static_cast<int>(count);
  }
  return true;
}

bool DataSheet::read_binary(const std::string& path, const int32_t* selection) {
  const int64_t budget = budget_;
  clear();
  budget_ = budget;
  VMEM file(path);
  if (!file.open("r+b")) return false;
  // Sizes the header declares are checked against the file's size before
  // anything is allocated for them: a damaged or foreign file is refused at
  // once instead of asking for gigabytes.
  SheetFileHeader header;
  if (!read_sheet_header(file, header)) return false;
  const int n = static_cast<int>(header.types.size());
  const int32_t rows = header.rows;
  const std::vector<int32_t>& fileTypes = header.types;
  std::vector<int32_t> keep(n, 1);
  if (selection) std::copy(selection, selection + n, keep.begin());
  const bool dropsAny = std::find(keep.begin(), keep.end(), 0) != keep.end();

  std::vector<std::string> names;
  std::vector<int32_t> types;
  const int fileWidth = static_cast<int>(header.row_width);
  for (int c = 0; c < n; ++c) {
    if (!keep[c]) continue;
    names.push_back(header.names[c]);
    types.push_back(fileTypes[c]);
  }
  setup_columns(names, types);
  rowCount_ = rows;
  const bool rowLayout = header.row_layout;

  if (!rowLayout && dropsAny) {
    // Convert and rewrite the whole file first, then read the selection.
    file.close();
    if (!read_binary(path, nullptr)) return false;
    clear();
    budget_ = budget;
    return read_binary(path, selection);
  }

  store_ = std::make_unique<VMEM>();
  const int64_t cellBlock = file.tell();
  // A sheet that holds every row of a row-layout file maps the file's cells
  // instead of reading them into fresh memory.
  const int64_t cellBytes = static_cast<int64_t>(rows) * fileWidth;
  if (rowLayout && !dropsAny && rows > 0 && fileWidth > 0 && budget_ >= cellBytes &&
      cellBlock + cellBytes <= file.file_size() && map_cells(file, cellBlock, cellBytes)) {
    if (!file.seek(cellBlock + cellBytes, SEEK_SET)) return false;
    if (!read_string_lists(file, fileTypes, keep.data())) return false;
    file.close();
    return true;
  }
  allocate_window();
  bool ok;
  if (rowLayout) {
    ok = copy_rows_from(file, cellBlock, fileWidth, fileTypes, keep.data());
  } else {
    auto converted = rows > 0 && n > 0 ? convertColumnMajor(file, cellBlock, rows, fileTypes)
                                       : nullptr;
    if (rows > 0 && n > 0 && !converted) return false;
    ok = !converted || copy_rows_from(*converted->file, 4, fileWidth, fileTypes, keep.data());
  }
  if (!ok) return false;
  if (!file.seek(cellBlock + static_cast<int64_t>(rows) * fileWidth, SEEK_SET)) return false;
  if (!read_string_lists(file, fileTypes, keep.data())) return false;
  file.close();
  // The file is rewritten in the row layout; the rewrite replaces the old
  // file only when it is complete, so a failed write never damages the file
  // just read.
  if (!rowLayout) write_to_binary_file(path);
  return true;
}

}  // namespace dslib
