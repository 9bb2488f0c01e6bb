// Field values: one reader per field kind, references resolved against the ids of the file,
// template references through the library, and widget wiring checked against the declared
// handlers and the value the event carries.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/internal/scenedata/ObjectReader.h"

namespace dino::scenedata {
namespace {

// Serves both as the test for a template reference and, through its length, as the number of
// characters to cut, so "template:props/crate" resolves the path "props/crate".
constexpr std::string_view kTemplatePrefix = "template:";

std::string Expected(const std::string& what, const Json& value) {
    return "expected " + what + ", got " + KindName(value);
}

// Words a handler's declared argument and also the value an event carries, so both halves of a
// mismatch message read alike. The default case covers the kind without a value.
const char* ArgumentNoun(HandlerArgument argument) {
    switch (argument) {
    case HandlerArgument::Int:
        return "an int";
    case HandlerArgument::Float:
        return "a float";
    case HandlerArgument::Bool:
        return "a bool";
    case HandlerArgument::String:
        return "a text";
    default:
        return "no value";
    }
}

// Joins the members for an error message: "Left, Right" by name, or "Left=0, Right=1" when the
// file gave a number and the values are what the reader needs to see.
std::string MemberList(const EnumTable& members, bool withValues) {
    std::string list;
    for (const EnumMember& member : members) {
        list += (list.empty() ? "" : ", ") + std::string(member.name);
        if (withValues) {
            list += "=" + std::to_string(member.value);
        }
    }
    return list;
}

// Takes either letter case and returns -1 for a character that is no hex digit, which the caller
// tests before it combines two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// "#rrggbb" or "#rrggbbaa" to colour channels 0..1.
bool ParseHexColor(const std::string& text, Color& out) {
    // The two accepted lengths keep the reads below in bounds: text[0] exists, and after the '#'
    // the digits come in whole pairs, so text[i + 1] is there too.
    if (text.size() != 7 && text.size() != 9) {
        return false;
    }
    if (text[0] != '#') {
        return false;
    }
    // Alpha starts at 1, so the six-digit form, which never reaches the fourth channel, gives an
    // opaque colour.
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // i steps over digit pairs while c counts channels: seven characters give i = 1, 3, 5 and
    // channels 0 to 2, nine characters add i = 7 and channel 3.
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "80" becomes 8 * 16 + 0 = 128, and 128 / 255 is about 0.502; "ff" gives exactly 1.
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    // Written after the last digit has been checked, so a malformed text leaves the caller's
    // colour as it was.
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

} // namespace

// Needs the ids of the whole file, since a reference may name an object that stands further down.
// A bad field is reported and the loop goes on, so one load can report several problems.
void ObjectReader::ReadFields(const PendingComponent& pending) {
    if (pending.fields == nullptr) {
        return;
    }
    const std::string base = ChildPath(pending.path, "fields");
    const ComponentType& type = pending.component->type();
    // The loop follows the names in the file, not the fields of the type, so a field the file
    // leaves out keeps the value the component already holds.
    for (const auto& [name, value] : pending.fields->items()) {
        const std::string path = ChildPath(base, name);
        const FieldInfo* field = type.FindField(name);
        if (field == nullptr) {
            problems_.Add(path, type.name + " has no field " + Quoted(name));
            continue;
        }
        void* slot = field->Address(*pending.component);
        if (!field->isList) {
            ReadField(*field, slot, value, path);
            continue;
        }
        // A list field takes no shorthand for a single element; a bare value is reported and the
        // list keeps its former length.
        if (!value.is_array()) {
            problems_.Add(path, Expected("a list", value));
            continue;
        }
        // The list takes the file's length before the address of an element is asked for, because
        // a resize may move the elements. An empty array asks for length 0.
        field->listResize(slot, value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            ReadField(*field, field->listElement(slot, i), value[i], IndexPath(path, i));
        }
    }
}

// The casts below are unchecked: field.kind must describe the type that really lies at slot. For a
// list field this runs once per element, with slot pointing at that element.
void ObjectReader::ReadField(const FieldInfo& field, void* slot, const Json& value, const std::string& path) {
    // Vectors are read into this scratch array first, so [1, "a", 3] does not leave a half-written
    // value in the component.
    float v[4];
    bool ok = false;
    switch (field.kind) {
    case FieldKind::Bool:
        if (value.is_boolean()) {
            *static_cast<bool*>(slot) = value.get<bool>();
        } else {
            problems_.Add(path, Expected("true or false", value));
        }
        break;
    case FieldKind::Int:
        // The result can be ignored here: on failure ReadInt has already recorded the problem and
        // left the slot untouched.
        ReadInt(value, path, *static_cast<std::int32_t*>(slot));
        break;
    case FieldKind::Float:
        ReadFloat(value, path, *static_cast<float*>(slot));
        break;
    case FieldKind::String:
        if (value.is_string()) {
            *static_cast<std::string*>(slot) = value.get<std::string>();
        } else {
            problems_.Add(path, Expected("a string", value));
        }
        break;
    case FieldKind::Vector2:
        if (ReadFloats(value, path, v, 2, "[x, y]")) {
            *static_cast<Vector2*>(slot) = {v[0], v[1]};
        }
        break;
    case FieldKind::Vector3:
        if (ReadFloats(value, path, v, 3, "[x, y, z]")) {
            *static_cast<Vector3*>(slot) = {v[0], v[1], v[2]};
        }
        break;
    case FieldKind::Color:
        ReadColor(value, path, *static_cast<Color*>(slot));
        break;
    case FieldKind::Enum:
        ReadEnum(field, value, path, slot);
        break;
    case FieldKind::ObjectRef:
        // The pointer alone can't tell a deliberate null from a failed lookup, so ok decides. Null
        // in the file clears the field; a bad reference leaves it alone.
        if (SceneObject* object = ReadObjectReference(value, path, ok); ok) {
            *static_cast<SceneObject**>(slot) = object;
        }
        break;
    case FieldKind::TransformRef:
        // Written in the file just like an object reference; what gets stored is the address of
        // that object's transform, with null passed through rather than dereferenced.
        if (SceneObject* object = ReadObjectReference(value, path, ok); ok) {
            *static_cast<Transform**>(slot) = object != nullptr ? &object->transform() : nullptr;
        }
        break;
    case FieldKind::ComponentRef:
        StoreComponentReference(field, slot, value, path);
        break;
    case FieldKind::TemplateRef:
        ReadTemplateReference(value, path, *static_cast<const ObjectTemplate**>(slot));
        break;
    case FieldKind::Event:
        ReadEvent(*static_cast<EventBase*>(slot), value, path);
        break;
    case FieldKind::LayerMask:
        ReadLayerMask(value, path, *static_cast<LayerMask*>(slot));
        break;
    }
}

// --- Numbers ----------------------------------------------------------------------------------

bool ObjectReader::ReadInt(const Json& value, const std::string& path, std::int32_t& out) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Must come before the signed branch, as is_number_integer is true for unsigned values too.
    // Read as a signed 64-bit number, 18446744073709551615 would turn into -1 and pass the range
    // check; compared unsigned, it is refused.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)) {
            problems_.Add(path, "integer " + value.dump() + " is out of range");
            return false;
        }
        out = value.get<std::int32_t>();
        return true;
    }
    if (value.is_number_integer()) {
        const auto wide = value.get<std::int64_t>();
        // Compared while still 64 bits wide; after the narrowing cast an overflow could no longer
        // be noticed. -2147483648 passes, -2147483649 does not.
        if (wide < kMin || wide > kMax) {
            problems_.Add(path, "integer " + value.dump() + " is out of range");
            return false;
        }
        out = static_cast<std::int32_t>(wide);
        return true;
    }
    // A number that gets here was written as a floating-point literal. Even 3.0 is refused, and
    // the message shows the literal because naming its kind would not explain why.
    problems_.Add(path, value.is_number() ? "expected an integer, got " + value.dump() : Expected("an integer", value));
    return false;
}

// Integer literals are accepted as well, so 2 and 2.0 read the same. out is written on success and
// otherwise keeps its value.
bool ObjectReader::ReadFloat(const Json& value, const std::string& path, float& out) {
    if (!value.is_number()) {
        problems_.Add(path, Expected("a number", value));
        return false;
    }
    const double wide = value.get<double>();
    // The range is checked as a double because converting a value beyond the float range is
    // undefined. 1e39 is a fine double but lies above FLT_MAX, about 3.4e38, and is refused.
    if (!std::isfinite(wide) || std::fabs(wide) > FLT_MAX) {
        // A literal past the double range arrives as infinity, which has no text of its own.
        problems_.Add(path,
                      std::isfinite(wide) ? "number " + value.dump() + " is out of range" : "number is out of range");
        return false;
    }
    out = static_cast<float>(wide);
    return true;
}

bool ObjectReader::ReadFloats(const Json& value, const std::string& path, float* out, std::size_t count,
                              const char* shape) {
    // The length must match exactly. For an array the message also gives its length, so three
    // numbers where two belong end in " of 3".
    if (!value.is_array() || value.size() != count) {
        problems_.Add(path, Expected(std::string(shape), value) +
                                (value.is_array() ? " of " + std::to_string(value.size()) : std::string()));
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        // The call stands left of && so that it runs even after an earlier failure; the other way
        // round, the elements after the first bad one would go unreported. Good elements are still
        // written to out, which is why callers pass a temporary.
        ok = ReadFloat(value[i], IndexPath(path, i), out[i]) && ok;
    }
    return ok;
}

void ObjectReader::ReadColor(const Json& value, const std::string& path, Color& out) {
    if (value.is_string()) {
        if (!ParseHexColor(value.get<std::string>(), out)) {
            problems_.Add(path, "colour " + Quoted(value.get<std::string>()) + " is not \"#rrggbb\" or \"#rrggbbaa\"");
        }
        return;
    }
    // The preset alpha of 1 survives when three numbers are given: [1, 0.5, 0] becomes (1, 0.5, 0,
    // 1).
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Whatever is not an array of three is measured against four, so a wrong length or a wrong
    // kind fails inside ReadFloats and is reported there with the accepted shapes.
    const std::size_t count = value.is_array() && value.size() == 3 ? 3 : 4;
    if (ReadFloats(value, path, v, count, "[r, g, b, a], [r, g, b] or \"#rrggbb\"")) {
        out = {v[0], v[1], v[2], v[3]};
    }
}

// Resolves a member name or a number to an integer held locally; the slot is written at the very
// end, after the checks have passed.
void ObjectReader::ReadEnum(const FieldInfo& field, const Json& value, const std::string& path, void* slot) {
    std::int32_t number = 0;
    if (value.is_string()) {
        const std::string& name = value.get_ref<const std::string&>();
        if (field.enumMembers == nullptr) {
            problems_.Add(path, "this field has no member names; give the value as an integer");
            return;
        }
        const EnumMember* found = nullptr;
        for (const EnumMember& member : *field.enumMembers) {
            // The loop runs on after a match, so if a name stood in the table twice, the later
            // entry would win.
            found = member.name == name ? &member : found;
        }
        if (found == nullptr) {
            problems_.Add(path,
                          "unknown member " + Quoted(name) + " (one of " + MemberList(*field.enumMembers, false) + ")");
            return;
        }
        number = found->value;
    } else if (value.is_number()) {
        if (!ReadInt(value, path, number)) {
            return;
        }
        // Without a member table there is nothing to check against, and a number that fits 32 bits
        // is stored as given.
        if (field.enumMembers != nullptr) {
            bool known = false;
            for (const EnumMember& member : *field.enumMembers) {
                known = known || member.value == number;
            }
            if (!known) {
                problems_.Add(path, "no member has the value " + std::to_string(number) + " (one of " +
                                        MemberList(*field.enumMembers, true) + ")");
                return;
            }
        }
    } else {
        problems_.Add(path, Expected("a member name or its value", value));
        return;
    }
    // The slot holds an enum type unknown here, so the bytes are copied instead of writing through
    // an int32 pointer. Four bytes are written, so the field's enum must have a 32-bit underlying
    // type.
    std::memcpy(slot, &number, sizeof(number));
}

void ObjectReader::ReadLayerMask(const Json& value, const std::string& path, LayerMask& out) {
    if (!value.is_array()) {
        problems_.Add(path, Expected("a list of layer names, like [\"Ground\"]", value));
        return;
    }
    std::uint32_t bits = 0;
    bool ok = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A non-string entry gets -1 without a lookup, since get<std::string>() would throw on it.
        // The branches below then tell a wrong kind from an unknown name.
        const Layer layer = value[i].is_string() ? environment_.settings.LayerNamed(value[i].get<std::string>()) : -1;
        if (!value[i].is_string()) {
            problems_.Add(IndexPath(path, i), Expected("a layer name", value[i]));
            ok = false;
        } else if (layer < 0) {
            problems_.Add(IndexPath(path, i),
                          "unknown layer " + Quoted(value[i].get<std::string>()) + " (not in project.json)");
            ok = false;
        } else {
            // Each layer is one bit: layers 0 and 3 give 1 | 8 = 9. Naming a layer twice changes
            // nothing.
            bits |= 1u << static_cast<std::uint32_t>(layer);
        }
    }
    // One bad entry keeps the old mask rather than storing a partial one. An empty list is valid
    // and clears the mask.
    if (ok) {
        out.bits = bits;
    }
}

// --- References -------------------------------------------------------------------------------

SceneObject* ObjectReader::ReadObjectReference(const Json& value, const std::string& path, bool& ok) {
    ok = false;
    if (value.is_null()) {
        ok = true;
        return nullptr;
    }
    // rfind with position 0 can match at the very start alone, so this tests for a leading '@'
    // without searching the text. The kind is tested first because get_ref throws on a non-string.
    if (!value.is_string() || value.get_ref<const std::string&>().rfind('@', 0) != 0) {
        problems_.Add(path, Expected("a reference \"@id\" or null", value));
        return nullptr;
    }
    const std::string id = value.get<std::string>().substr(1);
    // Caught before the lookup so that "@door/Lever" yields the hint to write "@door" instead of a
    // complaint about an unknown id.
    if (id.find('/') != std::string::npos) {
        problems_.Add(path,
                      "this field takes an object, not a component: write \"@" + id.substr(0, id.find('/')) + "\"");
        return nullptr;
    }
    SceneObject* object = FindIdentified(id, path);
    ok = object != nullptr;
    return object;
}

// "id" names an object of this file; "id>Name>Name" walks down from it, each step to the first
// descendant of that name (depth first), so references can reach the parts a model made.
SceneObject* ObjectReader::FindIdentified(const std::string& reference, const std::string& path) {
    const std::size_t firstStep = reference.find('>');
    const std::string id = reference.substr(0, firstStep);
    // The ids were gathered in pass 1, so the order of objects in the file does not matter here.
    const auto it = ids_.find(id);
    if (it == ids_.end()) {
        problems_.Add(path, "no object with id " + Quoted(id) + " in this file");
        return nullptr;
    }
    SceneObject* object = it->second.object;
    std::size_t start = firstStep;
    // start sits on the '>' before the current step and end on the next one. For "car>body>wheel",
    // start = 3 and end = 8 give "body"; then start = 8 and end = npos give "wheel". A plain id
    // skips the loop.
    while (start != std::string::npos) {
        const std::size_t end = reference.find('>', start + 1);
        const std::string name = reference.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        SceneObject* found = nullptr;
        // A lambda can't name itself, so it is handed in as self to recurse.
        const auto visit = [&](const auto& self, SceneObject& at) -> void {
            for (Transform* child : at.transform().children()) {
                // Ends the search in the outer levels once a deeper call has found the part;
                // without it a later sibling could replace the first match.
                if (found != nullptr) {
                    return;
                }
                if (child->object().name() == name) {
                    found = &child->object();
                    return;
                }
                self(self, child->object());
            }
        };
        visit(visit, *object);
        if (found == nullptr) {
            // Names the part of the reference that did resolve: if "car>body>wheel" fails at its
            // last step, the message says "car>body" has no part named "wheel".
            problems_.Add(path, "object " + Quoted(reference.substr(0, start)) + " has no part named " + Quoted(name));
            return nullptr;
        }
        object = found;
        start = end;
    }
    return object;
}

// Shared by component fields and listener targets. Null sets ok and returns null, so callers must
// look at ok before they judge the pointer.
Component* ObjectReader::ReadComponentReference(const Json& value, const std::string& path, bool& ok) {
    ok = false;
    if (value.is_null()) {
        ok = true;
        return nullptr;
    }
    if (!value.is_string() || value.get_ref<const std::string&>().rfind('@', 0) != 0) {
        problems_.Add(path, Expected("a reference \"@id/Type\" or null", value));
        return nullptr;
    }
    const std::string text = value.get<std::string>().substr(1);
    // Splits at the first '/', so the object part may still hold '>' steps, as in
    // "@car>body/Door".
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        problems_.Add(path, "a component reference needs its type: write \"@" + text + "/Type\"");
        return nullptr;
    }
    const std::string id = text.substr(0, slash);
    const std::string typeName = text.substr(slash + 1);
    SceneObject* object = FindIdentified(id, path);
    if (object == nullptr) {
        return nullptr;
    }
    for (const auto& component : object->components()) {
        // Compares the component's own type name and takes the first match, so a second component
        // of the same type on that object can't be reached this way.
        if (component->type().name == typeName) {
            ok = true;
            return component.get();
        }
    }
    // Asked after the search has failed, to tell a type name that does not exist from a real type
    // this object lacks.
    if (environment_.registry.Find(typeName) == nullptr) {
        problems_.Add(path, "unknown component type " + Quoted(typeName));
    } else {
        problems_.Add(path, "object " + Quoted(id) + " has no " + typeName + " component");
    }
    return nullptr;
}

void ObjectReader::StoreComponentReference(const FieldInfo& field, void* slot, const Json& value,
                                           const std::string& path) {
    bool ok = false;
    Component* component = ReadComponentReference(value, path, ok);
    // ReadComponentReference checks that the component exists, not that it fits the field;
    // storeComponent decides that and returns false when it refuses.
    if (ok && !field.storeComponent(slot, component)) {
        const std::string& wanted =
            field.referenceType != nullptr ? field.referenceType().name : field.referenceTypeName;
        problems_.Add(path, "this field takes a " + wanted + " component, not " + component->type().name);
    }
}

void ObjectReader::ReadTemplateReference(const Json& value, const std::string& path, const ObjectTemplate*& out) {
    if (value.is_null()) {
        out = nullptr;
        return;
    }
    if (!value.is_string() || value.get_ref<const std::string&>().rfind(kTemplatePrefix, 0) != 0) {
        problems_.Add(path, Expected("a reference \"template:path\" or null", value));
        return;
    }
    std::string error;
    const std::string templatePath = value.get<std::string>().substr(kTemplatePrefix.size());
    std::shared_ptr<const ObjectTemplate> loaded = environment_.resolveTemplate(templatePath, error);
    if (loaded == nullptr) {
        problems_.Add(path, error);
        return;
    }
    // The field gets a bare pointer, so the shared pointer goes into dependencies_ to keep the
    // template alive. The pointer is taken first, because the move leaves loaded null.
    out = loaded.get();
    dependencies_.push_back(std::move(loaded));
}

// --- Widget wiring ----------------------------------------------------------------------------

void ObjectReader::ReadEvent(EventBase& event, const Json& value, const std::string& path) {
    if (!value.is_array()) {
        problems_.Add(path, Expected("a list of listeners", value));
        return;
    }
    // The file's list replaces the existing wiring rather than adding to it, and an empty list
    // leaves no listeners. A value of the wrong kind returned above, with the wiring intact.
    event.wired().clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A fresh entry per listener, so one that fails halfway is dropped without passing
        // anything on to the next.
        EventBase::Wired wired;
        if (ReadListener(event, value[i], IndexPath(path, i), wired)) {
            event.wired().push_back(std::move(wired));
        }
    }
}

bool ObjectReader::ReadListener(EventBase& event, const Json& json, const std::string& path, EventBase::Wired& out) {
    if (!json.is_object()) {
        problems_.Add(path, Expected("a listener {\"target\": \"@id/Type\", \"call\": \"Handler\"}", json));
        return false;
    }
    CheckKeys(json, path, {"target", "call", "arg", "widgetValue"});
    const auto target = json.find("target");
    const auto call = json.find("call");
    // Both iterators are compared with end() before call is dereferenced. A "call" that is present
    // but not a string gets the same message as a missing one.
    if (target == json.end() || call == json.end() || !call->is_string()) {
        problems_.Add(path, target == json.end() ? "missing \"target\"" : "missing \"call\" (a handler name)");
        return false;
    }
    bool ok = false;
    Component* component = ReadComponentReference(*target, ChildPath(path, "target"), ok);
    if (!ok) {
        return false;
    }
    // Null is a valid component reference for a field, so it arrives with ok set and has to be
    // refused separately here.
    if (component == nullptr) {
        problems_.Add(ChildPath(path, "target"), "a listener needs a target");
        return false;
    }
    const std::string& name = call->get_ref<const std::string&>();
    out.target = component;
    out.handler = component->type().FindHandler(name);
    if (out.handler == nullptr) {
        problems_.Add(ChildPath(path, "call"), component->type().name + " has no handler " + Quoted(name));
        return false;
    }
    // Comes last because it reads the handler through out.handler, which must be found and
    // non-null by now.
    return ReadListenerArgument(event, json, path, out);
}

bool ObjectReader::ReadListenerArgument(const EventBase& event, const Json& json, const std::string& path,
                                        EventBase::Wired& out) {
    const HandlerInfo& handler = *out.handler;
    const auto arg = json.find("arg");
    const auto widgetValue = json.find("widgetValue");
    if (widgetValue != json.end() && !widgetValue->is_boolean()) {
        problems_.Add(ChildPath(path, "widgetValue"), Expected("true or false", *widgetValue));
        return false;
    }
    // "widgetValue": false counts the same as leaving the key out, so it may stand beside "arg".
    const bool passWidgetValue = widgetValue != json.end() && widgetValue->get<bool>();
    const std::string takes = handler.name + " takes " + ArgumentNoun(handler.argument);
    if (handler.argument == HandlerArgument::None) {
        // Presence of the key is what counts, so even "arg": null is refused for a handler without
        // an argument.
        if (arg != json.end() || passWidgetValue) {
            problems_.Add(path, handler.name + " takes no argument");
            return false;
        }
        return true;
    }
    if (arg != json.end() && passWidgetValue) {
        problems_.Add(path, "give either \"arg\" or \"widgetValue\": true, not both");
        return false;
    }
    if (passWidgetValue) {
        // The kinds must be equal; nothing is converted, so an event that carries an int can't
        // feed a handler that takes a float.
        if (event.valueKind() != handler.argument) {
            problems_.Add(ChildPath(path, "widgetValue"),
                          takes + ", but this event carries " + ArgumentNoun(event.valueKind()));
            return false;
        }
        out.passWidgetValue = true;
        return true;
    }
    if (arg == json.end()) {
        problems_.Add(path, takes + ": give \"arg\" or \"widgetValue\": true");
        return false;
    }
    const std::string at = ChildPath(path, "arg");
    // A reference into out, so the readers below fill the listener's own constant, in the member
    // that matches the handler's argument.
    HandlerValue& constant = out.constant;
    switch (handler.argument) {
    case HandlerArgument::Int:
        return ReadInt(*arg, at, constant.intValue);
    case HandlerArgument::Float:
        return ReadFloat(*arg, at, constant.floatValue);
    case HandlerArgument::Bool:
        if (!arg->is_boolean()) {
            problems_.Add(at, takes + ", got " + KindName(*arg));
            return false;
        }
        constant.boolValue = arg->get<bool>();
        return true;
    // String is what remains: handlers without an argument returned earlier, and the other three
    // kinds have their own cases.
    default:
        if (!arg->is_string()) {
            problems_.Add(at, takes + ", got " + KindName(*arg));
            return false;
        }
        constant.stringValue = arg->get<std::string>();
        return true;
    }
}

} // namespace dino::scenedata
