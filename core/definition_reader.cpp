/*
 * Parses a stored definition into an existing root component, first checking the root's class and
 * then creating each nested object through the class registry with the root as owner. Property
 * values are applied through the class tables as they are read. References to components and event
 * handler names are only recorded while reading and are resolved after the whole text is read, so
 * a reference may name a component defined later. After that, every component read leaves the
 * reading state, fixups are applied, and Loaded runs for the root and then for each created
 * component in creation order.
 */
#include "core/checked_size.h"
#include "core/definition_lexer.h"
#include "core/definitions.h"
#include "core/text.h"

namespace pogoda {

namespace {

using detail::TDefinitionLexer;
using detail::TDefinitionToken;

// Deeper nesting than any window needs is refused, so no text can exhaust the stack.
constexpr int kMaxDepth = 64;

// A component reference or handler name, applied once the whole text has been read.
struct TFixup {
    TObject* target;
    const TPropertyInfo* property;
    std::string context;  // "Button1.OnClick", for messages
    std::string name;
    int line;
};

[[noreturn]] void FailAt(int line, const std::string& message) {
    throw EParserError(Format("%s (line %d)", message, line));
}

// Runs f; an exception it raises keeps its class and gets the place into its message.
template <class F>
void Guard(const std::string& context, int line, F f) {
    try {
        f();
    } catch (Exception& e) {
        e.SetMessage(Format("Error reading %s: %s (line %d)", context, e.Message(), line));
        throw;
    }
}

template <class F>
void WithLine(int line, F f) {
    // This works like Guard but adds only the line, without a context.
    try {
        f();
    } catch (Exception& e) {
        e.SetMessage(Format("%s (line %d)", e.Message(), line));
        throw;
    }
}

class TDefinitionReader {
public:
    TDefinitionReader(TComponent& root, std::string_view text, const TClassRegistry& registry)
        : m_root(root), m_lexer(text), m_registry(registry) {}

    void Read();

private:
    void ReadRoot();
    void ReadBody(const TClassInfo& info, TComponent& object, int depth);
    void ReadChild(TComponent& parent, int depth);
    void ReadProperty(const TClassInfo& info, TObject& object, const std::string& objectName,
                      int depth);
    void ReadCollection(const TPropertyInfo& property, TObject& object, const std::string& context,
                        int depth);
    TStoredValue ReadValue();
    void ApplyFixups();
    TComponent* FindComponent(const std::string& name) const;

    bool AtKeyword(std::string_view keyword) const {
        const TDefinitionToken& t = m_lexer.Current();
        return t.kind == TDefinitionToken::tkIdent && SameText(t.text, keyword);
    }
    bool AtSymbol(char symbol) const {
        const TDefinitionToken& t = m_lexer.Current();
        return t.kind == TDefinitionToken::tkSymbol && t.text[0] == symbol;
    }
    [[noreturn]] void Expected(const std::string& what) const {
        FailAt(m_lexer.Current().line,
               Format("Expected %s but found %s", what, DescribeToken(m_lexer.Current())));
    }
    void ExpectKeyword(std::string_view keyword) {
        if (!AtKeyword(keyword)) Expected("'" + std::string(keyword) + "'");
        m_lexer.Advance();
    }
    void ExpectSymbol(char symbol) {
        if (!AtSymbol(symbol)) Expected("'" + std::string(1, symbol) + "'");
        m_lexer.Advance();
    }
    std::string ExpectIdent(const std::string& what) {
        if (m_lexer.Current().kind != TDefinitionToken::tkIdent) Expected(what);
        std::string name = m_lexer.Current().text;
        m_lexer.Advance();
        return name;
    }

    TComponent& m_root;
    TDefinitionLexer m_lexer;
    const TClassRegistry& m_registry;
    const TClassInfo* m_rootInfo = nullptr;
    // Holds every component created by ReadChild, in creation order, for EndReading and Loaded.
    std::vector<TComponent*> m_created;
    // Fixups are recorded in text order, and ApplyFixups applies them in that order.
    std::vector<TFixup> m_fixups;
};

void TDefinitionReader::Read() {
    ReadRoot();
    if (m_lexer.Current().kind != TDefinitionToken::tkEnd) Expected("end of text");
    // Reading ends for all components before fixups run, and Loaded runs only after the references
    // are set, so Loaded sees them resolved.
    m_root.EndReading();
    for (TComponent* component : m_created) component->EndReading();
    ApplyFixups();
    // The root was made first, so its after-load step comes first too.
    m_root.Loaded();
    for (TComponent* component : m_created) component->Loaded();
}

void TDefinitionReader::ReadRoot() {
    ExpectKeyword("object");
    const int line = m_lexer.Current().line;
    const std::string name = ExpectIdent("a component name");
    ExpectSymbol(':');
    const std::string className = ExpectIdent("a class name");
    // The class named in the text must match the root's own class name, compared with SameText.
    // The root is filled in, never replaced.
    if (!SameText(className, m_root.ClassName())) {
        FailAt(line, Format("The definition of a %s cannot be read into a %s", className,
                            m_root.ClassName()));
    }
    WithLine(line, [&] {
        m_rootInfo = &m_registry.Get(m_root.ClassName());
        m_root.SetName(name);
    });
    m_root.BeginLoading();
    // The root's properties come from the registry's table for its own class, and its depth starts
    // at 0.
    ReadBody(*m_rootInfo, m_root, 0);
}

void TDefinitionReader::ReadBody(const TClassInfo& info, TComponent& object, int depth) {
    for (;;) {
        if (AtKeyword("end")) {
            m_lexer.Advance();
            return;
        }
        if (AtKeyword("object")) {
            ReadChild(object, depth + 1);
        } else if (m_lexer.Current().kind == TDefinitionToken::tkIdent) {
            ReadProperty(info, object, object.Name(), depth);
        } else {
            Expected("a property, 'object' or 'end'");
        }
    }
}

void TDefinitionReader::ReadChild(TComponent& parent, int depth) {
    const int line = m_lexer.Current().line;
    // A chain deeper than kMaxDepth is refused before anything is created.
    if (depth > kMaxDepth) FailAt(line, "Objects are nested too deeply");
    m_lexer.Advance();
    const std::string name = ExpectIdent("a component name");
    ExpectSymbol(':');
    const std::string className = ExpectIdent("a class name");
    const TClassInfo* info = nullptr;
    TComponent* component = nullptr;
    WithLine(line, [&] {
        info = &m_registry.Get(className);
        // Every component is owned by the root whatever its nesting; the nesting reaches the
        // factory only as parent. This is why FindComponent on the root finds components at any
        // depth.
        component = m_registry.Create(className, &m_root, &parent);
        if (component == nullptr || component->Owner() != &m_root) {
            // A component with no owner is deleted here; one owned by another component is left
            // for that owner to destroy.
            if (component != nullptr && component->Owner() == nullptr) delete component;
            throw EComponentError(
                Format("The factory of %s must make a component owned by the root", className));
        }
        m_created.push_back(component);
        component->BeginLoading();
        component->SetName(name);
        // A published field of the root with the same name is pointed at the new component.
        if (const TFieldInfo* field = m_rootInfo->FindField(name)) field->set(m_root, component);
    });
    ReadBody(*info, *component, depth);
}

void TDefinitionReader::ReadProperty(const TClassInfo& info, TObject& object,
                                     const std::string& objectName, int depth) {
    const int line = m_lexer.Current().line;
    const std::string name = m_lexer.Current().text;
    const std::string context = objectName + "." + name;
    m_lexer.Advance();
    ExpectSymbol('=');

    // A dotted name walks through sub-objects ("Font.Name") unless the table has it whole.
    const TPropertyInfo* property = nullptr;
    TObject* target = &object;
    // Take "Font.Name" as an example. If the table has no property with that whole name, "Font"
    // must be an object property; its getter gives the sub-object, and "Name" is looked up in that
    // sub-object's nested table. A missing or nil step raises EPropertyError, which Guard marks
    // with the context and line.
    Guard(context, line, [&] {
        const TClassInfo* table = &info;
        std::string_view rest = name;
        for (;;) {
            property = table->FindProperty(rest);
            if (property != nullptr) break;
            const size_t dot = rest.find('.');
            const TPropertyInfo* head =
                dot == std::string_view::npos ? nullptr : table->FindProperty(rest.substr(0, dot));
            if (head == nullptr || head->kind != TPropertyInfo::pkObject) {
                throw EPropertyError(
                    Format("Property %s does not exist in class %s", name, info.ClassName()));
            }
            target = head->getObject(*target);
            if (target == nullptr) {
                throw EPropertyError(Format("Property %s is nil", rest.substr(0, dot)));
            }
            table = head->nested;
            rest = rest.substr(dot + 1);
        }
    });

    switch (property->kind) {
        case TPropertyInfo::pkValue: {
            // The value is read before the setter runs, so syntax errors carry only the line,
            // while errors from the setter also name the property.
            const TStoredValue value = ReadValue();
            Guard(context, line, [&] { property->setValue(*target, value); });
            return;
        }
        case TPropertyInfo::pkReference:
        case TPropertyInfo::pkEvent: {
            if (m_lexer.Current().kind != TDefinitionToken::tkIdent) {
                Expected(property->kind == TPropertyInfo::pkEvent ? "a handler name"
                                                                  : "a component name");
            }
            // Only the name is kept; it is resolved in ApplyFixups once every component exists.
            m_fixups.push_back(TFixup{target, property, context, m_lexer.Current().text, line});
            m_lexer.Advance();
            return;
        }
        case TPropertyInfo::pkCollection:
            ReadCollection(*property, *target, context, depth);
            return;
        case TPropertyInfo::pkObject:
            break;
    }
    // An object property can only be reached through a dotted name such as "Font.Name", never
    // assigned as a whole.
    FailAt(line, Format("Error reading %s: an object is set through its properties", context));
}

// <item ... end item ... end>: the collection is emptied, then each item is added and its
// properties are applied as they are read.
void TDefinitionReader::ReadCollection(const TPropertyInfo& property, TObject& object,
                                       const std::string& context, int depth) {
    const int line = m_lexer.Current().line;
    // The items count as one level deeper, so collections nested within items stay under
    // kMaxDepth.
    if (depth + 1 > kMaxDepth) FailAt(line, "Objects are nested too deeply");
    ExpectSymbol('<');
    TCollection* collection = nullptr;
    Guard(context, line, [&] {
        collection = dynamic_cast<TCollection*>(property.getObject(object));
        if (collection == nullptr) throw EPropertyError("The collection is nil");
        // Stored items replace the current ones rather than adding to them.
        collection->Clear();
    });
    for (int index = 0; !AtSymbol('>'); ++index) {
        const int itemLine = m_lexer.Current().line;
        ExpectKeyword("item");
        // Items are named by position for messages, for example "Grid1.Columns[0]".
        const std::string itemName = Format("%s[%d]", context, index);
        TCollectionItem* item = nullptr;
        Guard(itemName, itemLine, [&] { item = collection->Add(); });
        while (!AtKeyword("end")) {
            if (m_lexer.Current().kind != TDefinitionToken::tkIdent)
                Expected("a property or 'end'");
            // Items are read with the collection's nested table and take properties only.
            ReadProperty(*property.nested, *item, itemName, depth + 1);
        }
        m_lexer.Advance();
    }
    m_lexer.Advance();
}

TStoredValue TDefinitionReader::ReadValue() {
    // token refers to the lexer's current token, which Advance overwrites, so each case copies
    // what it needs before advancing.
    const TDefinitionToken& token = m_lexer.Current();
    TStoredValue value;
    switch (token.kind) {
        case TDefinitionToken::tkInteger:
            value.kind = TStoredValue::vkInteger;
            value.integer = token.integer;
            m_lexer.Advance();
            return value;
        case TDefinitionToken::tkString:
            value.kind = TStoredValue::vkString;
            value.text = token.text;
            m_lexer.Advance();
            // Strings joined with '+' become one value, so 'ab' + 'cd' gives "abcd". Each '+' must
            // be followed by another string.
            while (AtSymbol('+')) {
                m_lexer.Advance();
                if (m_lexer.Current().kind != TDefinitionToken::tkString) Expected("a string");
                value.text += m_lexer.Current().text;
                m_lexer.Advance();
            }
            return value;
        case TDefinitionToken::tkBinary:
            value.kind = TStoredValue::vkBinary;
            value.text = token.text;
            m_lexer.Advance();
            return value;
        case TDefinitionToken::tkIdent: {
            value.kind = TStoredValue::vkIdent;
            value.text = token.text;
            const int line = token.line;
            m_lexer.Advance();
            // An identifier value "file" directly followed by a string is refused, since only
            // inline binary data is read here.
            if (SameText(value.text, "file") &&
                m_lexer.Current().kind == TDefinitionToken::tkString) {
                FailAt(line, "A file reference must be turned into binary data when the "
                             "definition is built");
            }
            return value;
        }
        case TDefinitionToken::tkSymbol:
            if (AtSymbol('[')) {
                value.kind = TStoredValue::vkSet;
                m_lexer.Advance();
                // An empty set "[]" gives a vkSet value with no elements.
                if (!AtSymbol(']')) {
                    value.set.push_back(ExpectIdent("a set element"));
                    while (AtSymbol(',')) {
                        m_lexer.Advance();
                        value.set.push_back(ExpectIdent("a set element"));
                    }
                }
                ExpectSymbol(']');
                return value;
            }
            break;
        case TDefinitionToken::tkEnd:
            break;
    }
    Expected("a value");
}

TComponent* TDefinitionReader::FindComponent(const std::string& name) const {
    // The root is matched by its own name first, then the components it owns. Since the root owns
    // every created component, any of them is found whatever its nesting.
    if (AnsiSameText(name, m_root.Name())) return &m_root;
    TComponent* component = m_root.FindComponent(name);
    if (component == nullptr) throw EPropertyError(Format("Component %s not found", name));
    return component;
}

void TDefinitionReader::ApplyFixups() {
    for (const TFixup& fixup : m_fixups) {
        // The name "nil", compared with SameText, clears a reference or handler instead of looking
        // it up.
        const bool nil = SameText(fixup.name, "nil");
        Guard(fixup.context + " = " + fixup.name, fixup.line, [&] {
            if (fixup.property->kind == TPropertyInfo::pkReference) {
                fixup.property->setReference(*fixup.target,
                                             nil ? nullptr : FindComponent(fixup.name));
                return;
            }
            std::any handler;
            if (!nil) {
                // Handlers are looked up only in the root's class table and bound to the root,
                // whatever object holds the event.
                const THandlerInfo* info = m_rootInfo->FindHandler(fixup.name);
                if (info == nullptr) {
                    throw EPropertyError(Format("Handler %s is not published by %s", fixup.name,
                                                m_root.ClassName()));
                }
                handler = info->bind(m_root);
            }
            fixup.property->setEvent(*fixup.target, handler);
        });
    }
}

}  // namespace

void ReadDefinition(TComponent& root, std::string_view text, const TClassRegistry& registry) {
    TDefinitionReader(root, text, registry).Read();
}

void ReadDefinition(TComponent& root, TStream& stream, const TClassRegistry& registry) {
    // Only the bytes from the current position to the end are read; a position past the end is
    // refused with EReadError.
    const int64_t count = stream.Size() - stream.Position();
    if (count < 0) throw EReadError(messages::kReadError);
    std::string text(CheckedNarrow<size_t>(static_cast<uint64_t>(count)), '\0');
    stream.ReadBuffer(text.data(), count);
    // text stays alive until parsing ends, which the lexer's view into it requires.
    ReadDefinition(root, text, registry);
}

}  // namespace pogoda
