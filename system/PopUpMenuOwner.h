#pragma once
// The window that opened one of the shared pop-up menus.  It makes itself
// the owner just before it pops the menu; the menu's items then call its
// command members by name.
#include <string>

namespace shell {

class PopUpMenuOwner {
 public:
  PopUpMenuOwner() = default;
  PopUpMenuOwner(const PopUpMenuOwner&) = delete;
  PopUpMenuOwner& operator=(const PopUpMenuOwner&) = delete;
  // A window that goes away stops being the owner.
  virtual ~PopUpMenuOwner();
  // Runs the command member of that name; false when the window has none.
  virtual bool callMenuMember(const std::string& member) = 0;
};

// The owner of the last menu popped (nullptr when none or gone).
PopUpMenuOwner* popUpMenuOwner();
void setPopUpMenuOwner(PopUpMenuOwner* owner);

}  // namespace shell
