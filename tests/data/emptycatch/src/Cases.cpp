// Catch blocks the empty-catch scan must find (lines 6, 10, 13, 17, 23) and
// must pass over (the rest).  Not compiled: read by the scan only.
void cases() {
  try {
    step();
  } catch (...) {
  }
  try {
    step();
  } catch (const std::exception&) {
    // only a comment
  }
  try { step(); } catch (...) {}
  try {
    step();
  }
  catch (const std::map<int, std::pair<int, int>>& e) { /* a block comment */ }
  try {
    step();
  } catch (...) {
    platform::logCaught("a step");
  }
  try { step(); } catch (const Error&) { // a comment
  }
  const char* text = "catch (...) {}";
  const char* raw = R"x(catch (...) { })x";
  // catch (...) {}
  /* catch (...) {} */
  const char quote = '"';
  try {
    step();
  } catch (...) {
    return 1'000;
  }
  int mycatch(int) {}
}
