// The About box: the program's logo, name and version, author, purpose and
// contact, with a link to the maker's web site and an "Ok" button.
//
// The maker's address, the author and the contact address are build options
// (KESTRUM_MAKER_URL, KESTRUM_AUTHOR, KESTRUM_CONTACT). The window itself is
// made on the first ShowModal, so the form's texts can be built and checked
// without a display. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace kestrum::ui {
class ModalForm;
}

class TForm_About {
 public:
  TForm_About();
  ~TForm_About();
  TForm_About(const TForm_About&) = delete;
  TForm_About& operator=(const TForm_About&) = delete;

  // Captions of the labels the program sets or shows (UTF-8).
  std::string Caption;            // "About Kestrum"
  std::string Label_NameVersion;  // set by FormCreate: "Kestrum x64"
  std::string Label4;             // version, two lines
  std::string Label7;             // author
  std::string Label9;             // usage
  std::string Label5;             // contact address
  std::string Label10;            // the maker's web address (a link)

  void FormCreate();
  // Opens the maker's web site in the browser.
  void Label1Click();
  // Closes the form.
  void Button1Click();
  // Shows the form and returns when it closes.
  void ShowModal();

 private:
  void Build();
  std::unique_ptr<kestrum::ui::ModalForm> form_;
};

extern TForm_About* Form_About;
