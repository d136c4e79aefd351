/*
 * Keeps a table of handlers under case-blind member names and runs the one that fits a call, and
 * supplies the argument lookups that handlers use. The declaring methods fill slots of that one
 * table, usually from a derived constructor, and invoke only reads it. Calls and reads with named
 * arguments are rewritten to purely positional ones before the handler runs, and the results are
 * copied back afterwards.
 */
#include "platform/automation/Dispatch.h"

#include "platform/automation/Names.h"

namespace automation {

using detail::lowerName;

const Variant& Args::operator[](size_t i) const {
  static const Variant empty;
  return i < positional.size() ? positional[i] : empty;
}

Variant& Args::ref(size_t i) {
  // Growing fills the gap with Empty: ref(2) on a one-entry list leaves three entries. It may also
  // move the entries, so references taken earlier can dangle.
  if (i >= positional.size()) positional.resize(i + 1);
  return positional[i];
}

const Variant& Args::value() const {
  static const Variant empty;
  return positional.empty() ? empty : positional.back();
}

const Variant* Args::find(std::string_view name) const {
  for (const auto& n : named)
    if (detail::NameEqual{}(n.name, name)) return &n.value;
  return nullptr;
}

// Makes an empty member for a new name, so a getter and a setter declared separately share one
// slot.
Dispatch::Member& Dispatch::slot(const std::string& name) { return members_[name]; }

void Dispatch::method(const std::string& name, Handler handler, std::vector<std::string> params) {
  Member& m = slot(name);
  m.call = std::move(handler);
  m.params.clear();
  for (const auto& p : params) m.params.push_back(lowerName(p));
}

void Dispatch::property(const std::string& name, Getter getter, Setter setter) {
  Member& m = slot(name);
  // An empty getter or setter leaves the handler declared earlier in place.
  if (getter) m.call = [g = std::move(getter)](Args&) { return g(); };
  if (setter) m.put = std::move(setter);
}

void Dispatch::propertyGet(const std::string& name, Handler handler) { slot(name).call = std::move(handler); }

void Dispatch::propertyPut(const std::string& name, Setter setter) { slot(name).put = std::move(setter); }

void Dispatch::indexedPropertyPut(const std::string& name, Handler handler) {
  slot(name).putIndexed = std::move(handler);
}

void Dispatch::keepOnly(const std::vector<std::string>& names) {
  decltype(members_) kept;
  for (const auto& n : names) {
    auto it = members_.find(n);
    // Copied rather than moved, so a name listed twice still finds an intact member.
    if (it != members_.end()) kept.insert(*it);
  }
  members_ = std::move(kept);
}

bool Dispatch::hasMember(std::string_view name, CallKind kind) const {
  auto it = members_.find(name);
  if (it == members_.end()) return false;
  return kind == CallKind::PropertyPut ? (it->second.put || it->second.putIndexed)
                                       : static_cast<bool>(it->second.call);
}

Variant Dispatch::invoke(std::string_view name, CallKind kind, Args& args) {
  auto it = members_.find(name);
  const Member* m = it == members_.end() ? nullptr : &it->second;
  if (!m || (kind == CallKind::PropertyPut ? !m->put && !m->putIndexed : !m->call))
    throw Error(kMemberNotFound, "Object doesn't support this property or method: " + std::string(name));
  if (kind == CallKind::PropertyPut) {
    // The indexed handler wins when both exist and sees the whole list; the plain setter gets just
    // the last positional value.
    if (m->putIndexed) m->putIndexed(args);
    else m->put(args.value());
    return {};
  }
  if (args.named.empty()) return m->call(args);

  // Named arguments go to the places of the declared parameters, and what
  // the member wrote there goes back into the named arguments.
  std::vector<std::pair<size_t, size_t>> placed;  // (named index, position)
  for (size_t n = 0; n < args.named.size(); ++n) {
    std::string key = lowerName(args.named[n].name);
    size_t pos = 0;
    while (pos < m->params.size() && m->params[pos] != key) ++pos;
    // An unknown name throws here, before the member has run.
    if (pos == m->params.size())
      throw Error(kMemberNotFound, "Named argument not found: " + args.named[n].name);
    placed.emplace_back(n, pos);
  }
  Args inner;
  inner.positional = args.positional;
  // With params {"hwnd", "debugmode"}, passing only debugMode gives {Empty, value}; a named value
  // replaces a positional one at the same place.
  for (auto [n, pos] : placed) inner.ref(pos) = args.named[n].value;
  Variant result = m->call(inner);
  // Reached only when the handler returns, so one that throws leaves the caller's arguments as
  // they were.
  for (size_t i = 0; i < args.positional.size(); ++i) args.positional[i] = std::move(inner.positional[i]);
  for (auto [n, pos] : placed) args.named[n].value = std::move(inner.positional[pos]);
  return result;
}

}  // namespace automation
