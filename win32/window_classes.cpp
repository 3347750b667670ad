/*
 * Registers with the class registry the setters that stored form data is applied through: the
 * properties of fonts, icons, pictures, the window controls, forms and popup menus, each under its
 * stored name. ReadColor and ReadCharset turn a stored identifier or integer into a value and
 * throw EPropertyError for anything else. ControlFactory makes a control and parents it to the
 * component it is read inside, while menu items are attached to their popup menu or parent item
 * instead. Register runs once per process, through RegisterWindowClasses.
 */
#include "win32/window_classes.h"

#include <mutex>

#include "core/definitions.h"
#include "graphics/picture.h"
#include "win32/button.h"
#include "win32/form.h"
#include "win32/image.h"
#include "win32/label.h"
#include "win32/menus.h"
#include "win32/panel.h"
#include "win32/progress_bar.h"

namespace pogoda {

namespace {

// A colour is a name (clBtnFace) or a number.
TColor ReadColor(const TStoredValue& value) {
    // Names are compared with == against the stored text, so only these six identifiers are
    // accepted by name.
    static const std::pair<const char*, TColor> kNames[] = {
        {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow},
        {"clBlue", clBlue},       {"clBlack", clBlack},           {"clWhite", clWhite},
    };
    // An integer is cast to TColor as it stands, so a stored 255 gives the colour value 255 with
    // no lookup.
    if (value.kind == TStoredValue::vkInteger) return static_cast<TColor>(value.integer);
    if (value.kind == TStoredValue::vkIdent) {
        for (const auto& [name, color] : kNames) {
            if (value.text == name) return color;
        }
    }
    // Reached for any kind other than an integer or identifier, and for an identifier not in the
    // table.
    throw EPropertyError("Invalid property value");
}

// Same rules as ReadColor, mapping the names to the Windows charset constants; a stored integer
// such as 204 is returned as is.
int ReadCharset(const TStoredValue& value) {
    static const std::pair<const char*, int> kNames[] = {
        {"ANSI_CHARSET", ANSI_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
    };
    if (value.kind == TStoredValue::vkInteger) return static_cast<int>(value.integer);
    if (value.kind == TStoredValue::vkIdent) {
        for (const auto& [name, charset] : kNames) {
            if (value.text == name) return charset;
        }
    }
    throw EPropertyError("Invalid property value");
}

// The factory's parent may be any component: if it is not a TWinControl, the dynamic_cast gives
// nullptr and the control is made with no parent.
template <class T>
TComponentFactory ControlFactory() {
    return [](TComponent* owner, TComponent* parent) -> TComponent* {
        auto* control = new T(owner);
        control->SetParent(dynamic_cast<TWinControl*>(parent));
        return control;
    };
}

void Register() {
    TClassRegistry& registry = ClassRegistry();

    // TFont is registered with no base; its class info is reused below by the Font object
    // property, so a nested Font block is read with these setters.
    TClassInfo& font = registry.Register("TFont", nullptr);
    font.Property("Name", &TFont::SetName)
        .Property("Height", &TFont::SetHeight)
        .Property("Color", [](TFont& f, const TStoredValue& v) { f.SetColor(ReadColor(v)); })
        .Property("Charset", [](TFont& f, const TStoredValue& v) { f.SetCharset(ReadCharset(v)); })
        .Set("Style", &TFont::SetStyle,
             {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline},
              {"fsStrikeOut", fsStrikeOut}});

    // Forms and controls below pass this class info as their base when registered.
    TClassInfo& control = registry.Register("TWinControl", nullptr);
    control.Property("Left", &TWinControl::SetLeft)
        .Property("Top", &TWinControl::SetTop)
        .Property("Width", &TWinControl::SetWidth)
        .Property("Height", &TWinControl::SetHeight)
        .Property("Caption", &TWinControl::SetCaption)
        .Property("Visible", &TWinControl::SetVisible)
        .Property("Enabled", &TWinControl::SetEnabled)
        .Property("Hint", &TWinControl::SetHint)
        .Property("ShowHint", &TWinControl::SetShowHint)
        .Property("ParentShowHint", &TWinControl::SetParentShowHint)
        .Property("ParentFont", &TWinControl::SetParentFont)
        .Property("TabOrder", &TWinControl::SetTabOrder)
        .Property("Color", [](TWinControl& c, const TStoredValue& v) { c.SetColor(ReadColor(v)); })
        .Property("OnClick", &TWinControl::SetOnClick)
        .Property("OnDblClick", &TWinControl::SetOnDblClick)
        .Enum("Align", &TWinControl::SetAlign,
              {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom},
               {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}})
        .Object("Font", &TWinControl::Font, font);

    // The Data property hands the stored bytes to TIcon::LoadFromStream; TIcon is read only as the
    // nested Icon object of a form.
    TClassInfo& icon = registry.Register("TIcon", nullptr);
    icon.Property("Data", &TIcon::LoadFromStream);

    // No factory is given for TForm, unlike the child controls below.
    TClassInfo& form = registry.Register<TForm>(&control);
    form.Enum("BorderStyle", &TForm::SetBorderStyle,
              {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable},
               {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow},
               {"bsSizeToolWin", bsSizeToolWin}})
        .Set("BorderIcons", &TForm::SetBorderIcons,
             {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize},
              {"biMaximize", biMaximize}, {"biHelp", biHelp}})
        .Property("ClientWidth", &TForm::SetClientWidth)
        .Property("ClientHeight", &TForm::SetClientHeight)
        .Enum("Position", &TForm::SetPosition,
              {{"poDesigned", poDesigned}, {"poDefault", poDefault},
               {"poDefaultPosOnly", poDefaultPosOnly}, {"poDefaultSizeOnly", poDefaultSizeOnly},
               {"poScreenCenter", poScreenCenter}, {"poDesktopCenter", poDesktopCenter},
               {"poMainFormCenter", poMainFormCenter}, {"poOwnerFormCenter", poOwnerFormCenter}})
        .Property("PixelsPerInch", &TForm::SetPixelsPerInch)
        // Designer bookkeeping with no effect at run time.
        .Property("OldCreateOrder", [](TForm&, bool) {})
        .Property("TextHeight", [](TForm&, int) {})
        .Property("OnClose", &TForm::SetOnClose)
        .Object("Icon", &TForm::Icon, icon);

    // Each child control gets ControlFactory, so its window is parented to the control it is
    // stored inside.
    registry.Register<TButton>(&control, ControlFactory<TButton>());
    registry.Register<TProgressBar>(&control, ControlFactory<TProgressBar>())
        .Property("Min", &TProgressBar::SetMin)
        .Property("Max", &TProgressBar::SetMax)
        .Property("Position", &TProgressBar::SetPosition);
    registry.Register<TPanel>(&control, ControlFactory<TPanel>())
        .Enum("BevelOuter", &TPanel::SetBevelOuter,
              {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised},
               {"bvSpace", bvSpace}});
    registry.Register<TLabel>(&control, ControlFactory<TLabel>());

    // TPicture, like TIcon, is read only as a nested object, here the Picture of a TImage.
    TClassInfo& picture = registry.Register("TPicture", nullptr);
    picture.Property("Data", &TPicture::ReadStoredData);
    // These setters go through View(), not through TImage itself.
    registry.Register<TImage>(&control, ControlFactory<TImage>())
        .Property("AutoSize", [](TImage& i, bool v) { i.View().SetAutoSize(v); })
        .Property("Center", [](TImage& i, bool v) { i.View().SetCenter(v); })
        .Property("Proportional", [](TImage& i, bool v) { i.View().SetProportional(v); })
        .Property("Stretch", [](TImage& i, bool v) { i.View().SetStretch(v); })
        .Property("Transparent", [](TImage& i, bool v) { i.View().SetTransparent(v); })
        .Object("Picture", &TImage::Picture, picture);

    registry.Register<TPopupMenu>(nullptr);
    // An item is attached only if its parent is a TPopupMenu or a TMenuItem; under any other
    // parent it is still created but added to no menu.
    registry.Register<TMenuItem>(nullptr, [](TComponent* owner, TComponent* parent) -> TComponent* {
        auto* item = new TMenuItem(owner);
        if (auto* menu = dynamic_cast<TPopupMenu*>(parent)) menu->Items()->Add(item);
        if (auto* parentItem = dynamic_cast<TMenuItem*>(parent)) parentItem->Add(item);
        return item;
    })
        .Property("Caption", &TMenuItem::SetCaption)
        .Property("Enabled", &TMenuItem::SetEnabled)
        .Property("Checked", &TMenuItem::SetChecked)
        .Property("OnClick", &TMenuItem::SetOnClick);
}

}  // namespace

// std::call_once runs Register once even when several threads call this at the same time; if
// Register throws, the flag stays unset and the next call runs it again.
void RegisterWindowClasses() {
    static std::once_flag once;
    std::call_once(once, Register);
}

}  // namespace pogoda
