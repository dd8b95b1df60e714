// The Windows program's resources (platform/win32/snake.rc) against the core's templates:
// menu 100 against snake::MainMenuItems, dialog 37 against snake::StartupDialog. The .rc
// is read here the way the resource compiler reads it, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "window/dialog.h"
#include "window/window.h"

namespace {

// The names the .rc may use, with the values of the Windows headers.
const std::map<std::string, std::uint32_t> Names = {
    {"WS_POPUP", 0x80000000u},
    {"WS_CHILD", 0x40000000u},
    {"WS_VISIBLE", 0x10000000u},
    {"WS_CAPTION", 0x00C00000u},
    {"WS_BORDER", 0x00800000u},
    {"WS_SYSMENU", 0x00080000u},
    {"WS_MINIMIZEBOX", 0x20000u},
    {"WS_TABSTOP", 0x00010000u},
    {"WS_GROUP", 0x00020000u},
    {"DS_MODALFRAME", 0x80u},
    {"DS_CENTER", 0x800u},
    {"DS_SETFONT", 0x40u},
    {"BS_PUSHBUTTON", 0x0u},
    {"BS_DEFPUSHBUTTON", 0x1u},
    {"BS_GROUPBOX", 0x7u},
    {"SS_LEFT", 0x0u},
    {"SS_ICON", 0x3u},
    {"SS_BITMAP", 0xEu},
    {"WS_EX_STATICEDGE", 0x20000u},
    {"LANG_SPANISH", 0x0Au},
    {"SUBLANG_SPANISH", 0x01u},
};
// Menu item options and their flags.
const std::map<std::string, std::uint16_t> MenuOptions = {
    {"GRAYED", 0x1},        {"INACTIVE", 0x2},   {"CHECKED", 0x8},
    {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40},
};
// These two never appear as words in the .rc. The parser sets them from the structure: a POPUP,
// and the last item of a level.
constexpr std::uint16_t PopupFlag = 0x10, EndFlag = 0x80;

// The text holds the source characters, except that a Text token has lost its outer quotes. The
// number counts only for kind Number.
struct Token {
  enum Kind { Word, Number, Text, Mark } kind;
  std::string text;
  std::int64_t number = 0;
};

// Menus are kept as one flat list in which a popup is followed directly by its children. Popups
// and separators have id 0.
struct ParsedItem {
  std::uint16_t flags, id;
  std::string text;
};
struct ParsedControl {
  std::string text, className;
  std::uint16_t id;
  std::uint32_t style;
  std::int32_t x, y, width, height;
};
// Holds the values as compiled, including the style bits that the resource compiler adds by
// itself.
struct ParsedDialog {
  std::uint16_t language = 0;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t style = 0, exStyle = 0;
  std::string caption, fontName;
  std::uint16_t pointSize = 0;
  std::vector<ParsedControl> controls;
};
// Menus and dialogs are found by resource id, so their order in the .rc does not matter.
struct Resources {
  std::uint32_t codePage = 0;
  std::map<std::uint16_t, std::uint16_t> menuLanguage;
  std::map<std::uint16_t, std::vector<ParsedItem>> menus;
  std::map<std::uint16_t, ParsedDialog> dialogs;
};

// Splits the .rc into tokens; comments and preprocessor lines other than the code page go.
std::vector<Token> Tokenize(const std::string& source, std::uint32_t& codePage) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (source.compare(i, 2, "//") == 0 || c == '#') {
      // With no newline left, end is npos and the substr below simply runs to the end of the
      // source.
      const std::size_t end = source.find('\n', i);
      const std::string line = source.substr(i, end - i);
      const std::string pragma = "#pragma code_page(";
      if (line.compare(0, pragma.size(), pragma) == 0) {
        // stoul stops at the closing bracket, so "65001)" gives 65001.
        codePage = static_cast<std::uint32_t>(std::stoul(line.substr(pragma.size())));
      }
      // Stops at the newline and leaves it to the white space branch.
      i = end == std::string::npos ? source.size() : end;
    } else if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i) + 2;
    } else if (c == '"') {
      std::string text;
      for (++i; i < source.size(); ++i) {
        // Doubled quotes are looked for before the closing one; otherwise the text would end at
        // the first of the pair.
        if (source[i] == '"' && i + 1 < source.size() && source[i + 1] == '"') {
          text += '"';  // "" stands for one quote
          ++i;
        } else if (source[i] == '"') {
          break;
        } else {
          text += source[i];
        }
      }
      // Steps over the closing quote.
      ++i;
      tokens.push_back({Token::Text, text});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '-' && std::isdigit(static_cast<unsigned char>(source[i + 1])))) {
      std::size_t used = 0;
      // Base 0 lets the prefix decide, so 0x10 is read as 16. The count of characters used tells
      // how far to move on. A minus sign comes here only when a digit follows it.
      const std::int64_t value = std::stoll(source.substr(i), &used, 0);
      tokens.push_back({Token::Number, source.substr(i, used), value});
      i += used;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = i;
      while (end < source.size() &&
             (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
        ++end;
      tokens.push_back({Token::Word, source.substr(i, end - i)});
      i = end;
    } else {
      // Anything else, such as a comma or "|", becomes a mark of one character.
      tokens.push_back({Token::Mark, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

// Reads the tokens from front to back, with one method for each construct that consumes exactly
// its own tokens. A mismatch is recorded as a test failure and parsing goes on, so one run can
// report several.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Resources Parse() {
    Resources resources;
    // A LANGUAGE statement holds for all resources after it until the next one.
    std::uint16_t language = 0;
    while (!AtEnd()) {
      if (IsWord("LANGUAGE")) {
        Next();
        const std::uint32_t primary = Value();
        Expect(",");
        const std::uint32_t sub = Value();
        // The sublanguage goes above the ten bits of the primary language: Spanish is (0x01 << 10)
        // | 0x0A = 0x040A.
        language = static_cast<std::uint16_t>((sub << 10) | primary);
        continue;
      }
      const auto id = static_cast<std::uint16_t>(Value());
      const std::string type = Next().text;
      if (type == "MENU") {
        resources.menuLanguage[id] = language;
        ParseMenuLevel(resources.menus[id]);
      } else if (type == "DIALOG") {
        resources.dialogs[id] = ParseDialog(language);
      } else {
        ADD_FAILURE() << "resource type " << type << " is not expected in snake.rc";
        // Gives up here, because the end of an unknown resource cannot be found.
        return resources;
      }
    }
    return resources;
  }

 private:
  bool AtEnd() const { return position_ >= tokens_.size(); }
  // Past the end it returns a fixed empty mark, so callers can look ahead without checking AtEnd()
  // first.
  const Token& Peek() const {
    static const Token none{Token::Mark, ""};
    return AtEnd() ? none : tokens_[position_];
  }
  // The reference stays valid after the step, since the token list does not change during parsing.
  const Token& Next() {
    const Token& token = Peek();
    if (!AtEnd()) ++position_;
    return token;
  }
  bool IsWord(const char* word) const { return Peek().kind == Token::Word && Peek().text == word; }
  bool IsMark(const char* mark) const { return Peek().kind == Token::Mark && Peek().text == mark; }
  // Takes the token even when it is the wrong one, so parsing moves on after a mismatch.
  void Expect(const char* text) {
    const Token& token = Next();
    EXPECT_EQ(token.text, text);
  }
  std::string Text() {
    const Token& token = Next();
    EXPECT_EQ(token.kind, Token::Text) << "a text was expected, not " << token.text;
    return token.text;
  }
  // A number or a name of the Windows headers.
  std::uint32_t Value() {
    const Token& token = Next();
    // A negative number passes through here as unsigned, and Coordinate() casts it back: -1
    // becomes 0xFFFFFFFF and then -1 again.
    if (token.kind == Token::Number) return static_cast<std::uint32_t>(token.number);
    const auto found = Names.find(token.text);
    EXPECT_NE(found, Names.end()) << "unknown name " << token.text;
    // An unknown name has already failed the test; 0 lets the rest still be read.
    return found == Names.end() ? 0 : found->second;
  }
  // Values joined with "|".
  std::uint32_t Flags() {
    // WS_CHILD | WS_VISIBLE, for example, gives 0x50000000.
    std::uint32_t flags = Value();
    while (IsMark("|")) {
      Next();
      flags |= Value();
    }
    return flags;
  }
  std::int32_t Coordinate() { return static_cast<std::int32_t>(Value()); }

  // One BEGIN ... END level; its last item carries the end flag, as the compiler writes it.
  void ParseMenuLevel(std::vector<ParsedItem>& items) {
    Expect("BEGIN");
    // An index and not a pointer, because adding items may move the vector's storage.
    std::size_t last = items.size();
    while (!AtEnd() && !IsWord("END")) {
      // Noted before a popup adds its children, so that it names the popup itself and not its last
      // child.
      last = items.size();
      if (IsWord("POPUP")) {
        Next();
        // The popup goes in before its level is parsed, which puts its children right behind it. A
        // popup that closes its own level ends up with 0x10 | 0x80 = 0x90, and its last child has
        // its own end flag.
        items.push_back({PopupFlag, 0, Text()});
        ParseMenuLevel(items);
      } else {
        Expect("MENUITEM");
        if (IsWord("SEPARATOR")) {
          Next();
          items.push_back({0, 0, ""});
          continue;
        }
        ParsedItem item{0, 0, Text()};
        Expect(",");
        item.id = static_cast<std::uint16_t>(Value());
        // Options may follow in any number; their flags are combined.
        while (IsMark(",")) {
          Next();
          const auto option = MenuOptions.find(Next().text);
          EXPECT_NE(option, MenuOptions.end());
          if (option != MenuOptions.end()) item.flags |= option->second;
        }
        items.push_back(item);
      }
    }
    Expect("END");
    // For an empty level last equals the size, and there is no item to mark.
    if (last < items.size()) items[last].flags |= EndFlag;
  }

  ParsedDialog ParseDialog(std::uint16_t language) {
    ParsedDialog dialog;
    dialog.language = language;
    dialog.x = Coordinate();
    Expect(",");
    dialog.y = Coordinate();
    Expect(",");
    dialog.width = Coordinate();
    Expect(",");
    dialog.height = Coordinate();
    // Remembers that a STYLE was given, since a style of 0 must not be replaced by the default.
    bool styled = false;
    // The statements before BEGIN may come in any order.
    while (!AtEnd() && !IsWord("BEGIN")) {
      const std::string statement = Next().text;
      if (statement == "STYLE") {
        dialog.style = Flags();
        styled = true;
      } else if (statement == "EXSTYLE") {
        dialog.exStyle = Flags();
      } else if (statement == "CAPTION") {
        dialog.caption = Text();
      } else if (statement == "FONT") {
        dialog.pointSize = static_cast<std::uint16_t>(Value());
        Expect(",");
        dialog.fontName = Text();
      } else {
        ADD_FAILURE() << "dialog statement " << statement << " is not expected";
      }
    }
    // What the compiler adds: its default style, the caption bar with a caption, the
    // font flag with a font.
    if (!styled)
      dialog.style = Names.at("WS_POPUP") | Names.at("WS_BORDER") | Names.at("WS_SYSMENU");
    // Added after the loop, so that a STYLE standing after CAPTION or FONT cannot wipe these bits.
    // The default style 0x80880000 becomes 0x80C80000 with a caption and 0x80C80040 with a font as
    // well.
    if (!dialog.caption.empty()) dialog.style |= Names.at("WS_CAPTION");
    if (!dialog.fontName.empty()) dialog.style |= Names.at("DS_SETFONT");
    Expect("BEGIN");
    while (!AtEnd() && !IsWord("END")) {
      // Only the general CONTROL form is accepted; its fields come as text, id, class, style and
      // then the four measures.
      Expect("CONTROL");
      ParsedControl control;
      control.text = Text();
      Expect(",");
      control.id = static_cast<std::uint16_t>(Value());
      Expect(",");
      control.className = Text();
      Expect(",");
      control.style = Flags();
      Expect(",");
      control.x = Coordinate();
      Expect(",");
      control.y = Coordinate();
      Expect(",");
      control.width = Coordinate();
      Expect(",");
      control.height = Coordinate();
      dialog.controls.push_back(control);
    }
    Expect("END");
    return dialog;
  }

  std::vector<Token> tokens_;
  // Only Next() moves this, and only forward.
  std::size_t position_ = 0;
};

// The source folder comes from the build, so the test reads the real .rc whatever the working
// directory is.
Resources ReadResources() {
  const std::string path = std::string(SNAKE_SOURCE_DIR) + "/platform/win32/snake.rc";
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::stringstream text;
  text << file.rdbuf();
  std::uint32_t codePage = 0;
  // Tokenize() fills codePage while the argument is built, before parsing starts. Parse() returns
  // a fresh object, so the page is stored afterwards.
  Resources resources = Parser(Tokenize(text.str(), codePage)).Parse();
  resources.codePage = codePage;
  return resources;
}

TEST(Win32Resources, MenuMatchesTheCoresMenuTemplate) {
  const Resources resources = ReadResources();
  // Texts are compared as the core's UTF-8; the compiler reads them so only with this page.
  EXPECT_EQ(resources.codePage, 65001u);
  // Has to stop the test on failure, because at() below would throw for a missing menu.
  ASSERT_EQ(resources.menus.count(snake::MainMenuId), 1u) << "no menu 100 in snake.rc";
  EXPECT_EQ(resources.menuLanguage.at(snake::MainMenuId), snake::MenuLanguage);
  const std::vector<ParsedItem>& items = resources.menus.at(snake::MainMenuId);
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(items.size(), snake::MainMenuItemCount);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Adds the item's number and text to a failure inside the loop, which would otherwise show
    // only two values.
    SCOPED_TRACE("menu item " + std::to_string(i) + " \"" + items[i].text + "\"");
    EXPECT_EQ(items[i].flags, snake::MainMenuItems[i].flags);
    EXPECT_EQ(items[i].id, snake::MainMenuItems[i].id);
    EXPECT_EQ(items[i].text, snake::MainMenuItems[i].text);
  }
}

TEST(Win32Resources, DialogMatchesTheCoresDialogTemplate) {
  const Resources resources = ReadResources();
  const platform::DialogTemplate& core = snake::StartupDialog;
  // Stops here when the dialog is missing, before at() could throw.
  ASSERT_EQ(resources.dialogs.count(core.resourceId), 1u) << "no dialog 37 in snake.rc";
  const ParsedDialog& dialog = resources.dialogs.at(core.resourceId);
  EXPECT_EQ(dialog.language, core.language);
  // Compared after the parser has added the compiler's own bits, so the template must hold the
  // full style and not just the words written in the .rc.
  EXPECT_EQ(dialog.style, core.style);
  EXPECT_EQ(dialog.exStyle, core.exStyle);
  EXPECT_EQ(dialog.x, core.x);
  EXPECT_EQ(dialog.y, core.y);
  EXPECT_EQ(dialog.width, core.width);
  EXPECT_EQ(dialog.height, core.height);
  EXPECT_EQ(dialog.caption, core.caption);
  EXPECT_EQ(dialog.caption, snake::GameCaption);  // the main window's caption too
  EXPECT_EQ(dialog.fontName, core.fontName);
  EXPECT_EQ(dialog.pointSize, core.pointSize);
  // Order counts as well as number: control i of the .rc is compared with control i of the
  // template.
  ASSERT_EQ(dialog.controls.size(), core.controlCount);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ParsedControl& control = dialog.controls[i];
    const platform::DialogControl& expected = core.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " \"" + control.text + "\"");
    EXPECT_EQ(control.className, expected.className);
    EXPECT_EQ(control.style, expected.style);
    EXPECT_EQ(control.x, expected.x);
    EXPECT_EQ(control.y, expected.y);
    EXPECT_EQ(control.width, expected.width);
    EXPECT_EQ(control.height, expected.height);
    EXPECT_EQ(control.id, expected.id);
    EXPECT_EQ(control.text, expected.text);
  }
}

}  // namespace
