#pragma once
// Colours are kept as 32-bit values &H00BBGGRR& (settings and node files).
#include <QColor>
#include <cstdint>

namespace flow {

inline QColor vbColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline int32_t toVbColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace flow
