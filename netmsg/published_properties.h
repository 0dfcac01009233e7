// Declaring streamable classes and their published properties.
//
//   class TNXFoo_Message : public TNXStreamMessage {
//     NX_CLASS(TNXFoo_Message, TNXStreamMessage)
//    public:
//     uint8_t Command = 0;
//     std::string Name;
//   };
//   // in the .cpp, the properties this class publishes, in streaming order:
//   NX_DEFINE_CLASS(TNXFoo_Message, NX_PROP(Command), NX_PROP(Name))
//
// The member's C++ type picks the property kind: bool (Boolean), char (character),
// 8/16/32-bit integers, int64_t, float/double (also date-times), std::string (8-bit text),
// std::u16string (UTF-16 text), enums with NX_ENUM_NAMES, TNXSet<Enum, Storage>, nested
// TPersistent objects (by value or std::unique_ptr) and TNXCollection descendants,
// std::vector<std::u16string> (a text list: vaList of texts, left out when empty). A
// std::string that holds UTF-8 is published as UTF-16 text with NX_PROP_UTF8.
#pragma once

#include "netmsg/persistent_stream.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace netmsg {

// Value names of an enumeration, in ordinal order, declared with NX_ENUM_NAMES.
template <class E>
struct TEnumTraits;

#define NX_ENUM_NAMES(Enum, ...)                                                   \
  template <>                                                                      \
  struct TEnumTraits<Enum> {                                                       \
    static constexpr std::string_view Names[] = {__VA_ARGS__};                     \
    static constexpr size_t Count = sizeof(Names) / sizeof(Names[0]);              \
  }

// A set over an enumeration of up to 32 values, held in 8, 16 or 32 bits (bit n = value n).
template <class E, class Storage>
struct TNXSet {
  static_assert(std::is_unsigned_v<Storage> && sizeof(Storage) <= 4);
  using Element = E;
  using StorageType = Storage;
  Storage Bits = 0;

  constexpr TNXSet() = default;
  constexpr TNXSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  static constexpr TNXSet FromBits(Storage bits) {
    TNXSet s;
    s.Bits = bits;
    return s;
  }
  constexpr bool Contains(E m) const { return (Bits >> static_cast<unsigned>(m)) & 1u; }
  constexpr void Include(E m) { Bits = static_cast<Storage>(Bits | (Storage{1} << static_cast<unsigned>(m))); }
  constexpr void Exclude(E m) { Bits = static_cast<Storage>(Bits & ~(Storage{1} << static_cast<unsigned>(m))); }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TNXSet, TNXSet) = default;
};

namespace detail {

template <class T>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
  using Class = C;
  using Type = T;
};

template <class T>
struct GetterTraits;
template <class C, class T>
struct GetterTraits<T (C::*)() const> {
  using Class = C;
  using Type = std::remove_cvref_t<T>;
};

template <class T>
struct IsSet : std::false_type {};
template <class E, class S>
struct IsSet<TNXSet<E, S>> : std::true_type {};

template <class T>
struct UniquePtrTarget {
  using Type = void;
};
template <class T>
struct UniquePtrTarget<std::unique_ptr<T>> {
  using Type = T;
};

// Access through a field.
template <auto Member>
struct FieldAccess {
  using Class = typename MemberPointer<decltype(Member)>::Class;
  using Type = typename MemberPointer<decltype(Member)>::Type;
  static constexpr bool kGivesReference = true;
  static const Type& Get(const Class& c) { return c.*Member; }
  static void Set(Class& c, Type v) { c.*Member = std::move(v); }
};

// Access through a getter and a setter.
template <auto Getter, auto Setter>
struct MethodAccess {
  using Class = typename GetterTraits<decltype(Getter)>::Class;
  using Type = typename GetterTraits<decltype(Getter)>::Type;
  static constexpr bool kGivesReference =
      std::is_lvalue_reference_v<decltype((std::declval<const Class&>().*Getter)())>;
  static decltype(auto) Get(const Class& c) { return (c.*Getter)(); }
  static void Set(Class& c, Type v) {
    if constexpr (!std::is_same_v<decltype(Setter), std::nullptr_t>) (c.*Setter)(std::move(v));
  }
};

template <class A>
const typename A::Class& Of(const TPersistent& o) {
  return static_cast<const typename A::Class&>(o);
}
template <class A>
typename A::Class& Of(TPersistent& o) {
  return static_cast<typename A::Class&>(o);
}

template <class A>
TPropInfo BuildValueProp(std::string_view name, bool readOnly) {
  using T = typename A::Type;
  TPropInfo p;
  p.Name = name;
  p.ReadOnly = readOnly;
  p.Copy = [](TPersistent& d, const TPersistent& s) { A::Set(Of<A>(d), A::Get(Of<A>(s))); };
  if constexpr (std::is_same_v<T, bool>) {
    p.Kind = TPropKind::Boolean;
    p.Bits = 8;
    static constexpr std::string_view kNames[] = {"False", "True"};
    p.EnumNames = kNames;
    p.EnumCount = 2;
    p.GetOrd = [](const TPersistent& o) -> int64_t { return A::Get(Of<A>(o)) ? 1 : 0; };
    p.SetOrd = [](TPersistent& o, int64_t v) { A::Set(Of<A>(o), v != 0); };
  } else if constexpr (std::is_same_v<T, char>) {
    p.Kind = TPropKind::Char;
    p.Bits = 8;
    p.GetOrd = [](const TPersistent& o) -> int64_t {
      return static_cast<uint8_t>(A::Get(Of<A>(o)));
    };
    p.SetOrd = [](TPersistent& o, int64_t v) { A::Set(Of<A>(o), static_cast<char>(v)); };
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    p.Kind = TPropKind::Integer;
    p.Bits = static_cast<uint8_t>(sizeof(T) * 8);
    p.Signed = std::is_signed_v<T>;
    p.GetOrd = [](const TPersistent& o) -> int64_t { return A::Get(Of<A>(o)); };
    p.SetOrd = [](TPersistent& o, int64_t v) { A::Set(Of<A>(o), static_cast<T>(v)); };
  } else if constexpr (std::is_same_v<T, int64_t>) {
    p.Kind = TPropKind::Int64;
    p.Bits = 64;
    p.Signed = true;
    p.GetOrd = [](const TPersistent& o) -> int64_t { return A::Get(Of<A>(o)); };
    p.SetOrd = [](TPersistent& o, int64_t v) { A::Set(Of<A>(o), v); };
  } else if constexpr (std::is_floating_point_v<T>) {
    p.Kind = TPropKind::Float;
    p.GetFloat = [](const TPersistent& o) -> double { return A::Get(Of<A>(o)); };
    p.SetFloat = [](TPersistent& o, double v) { A::Set(Of<A>(o), static_cast<T>(v)); };
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == 1, "enumerations are held in 8 bits");
    p.Kind = TPropKind::Enumeration;
    p.Bits = 8;
    p.EnumNames = TEnumTraits<T>::Names;
    p.EnumCount = TEnumTraits<T>::Count;
    p.GetOrd = [](const TPersistent& o) -> int64_t {
      return static_cast<uint8_t>(A::Get(Of<A>(o)));
    };
    p.SetOrd = [](TPersistent& o, int64_t v) { A::Set(Of<A>(o), static_cast<T>(v)); };
  } else if constexpr (IsSet<T>::value) {
    using E = typename T::Element;
    using S = typename T::StorageType;
    p.Kind = TPropKind::Set;
    p.Bits = static_cast<uint8_t>(sizeof(S) * 8);
    p.EnumNames = TEnumTraits<E>::Names;
    p.EnumCount = TEnumTraits<E>::Count;
    p.GetOrd = [](const TPersistent& o) -> int64_t { return A::Get(Of<A>(o)).Bits; };
    p.SetOrd = [](TPersistent& o, int64_t v) {
      A::Set(Of<A>(o), T::FromBits(static_cast<S>(v)));
    };
  } else if constexpr (std::is_same_v<T, std::string>) {
    p.Kind = TPropKind::String;
    p.GetAnsi = [](const TPersistent& o) -> std::string { return A::Get(Of<A>(o)); };
    p.SetAnsi = [](TPersistent& o, std::string v) { A::Set(Of<A>(o), std::move(v)); };
    if constexpr (A::kGivesReference)
      p.ViewAnsi = [](const TPersistent& o) -> std::string_view { return A::Get(Of<A>(o)); };
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    p.Kind = TPropKind::String;
    p.Wide = true;
    p.GetWide = [](const TPersistent& o) -> std::u16string { return A::Get(Of<A>(o)); };
    p.SetWide = [](TPersistent& o, std::u16string v) { A::Set(Of<A>(o), std::move(v)); };
  } else if constexpr (std::is_same_v<T, std::vector<std::u16string>>) {
    p.Kind = TPropKind::StringList;
    p.GetLines = [](const TPersistent& o) -> std::vector<std::u16string> { return A::Get(Of<A>(o)); };
    p.SetLines = [](TPersistent& o, std::vector<std::u16string> v) { A::Set(Of<A>(o), std::move(v)); };
  } else {
    static_assert(sizeof(T) == 0, "this member type cannot be published");
  }
  return p;
}

// Nested persistent objects and collections, by value or through std::unique_ptr.
template <auto Member>
TPropInfo BuildObjectProp(std::string_view name) {
  using A = FieldAccess<Member>;
  using T = typename A::Type;
  using Target = typename UniquePtrTarget<T>::Type;
  TPropInfo p;
  p.Name = name;
  if constexpr (!std::is_void_v<Target>) {
    static_assert(std::is_base_of_v<TPersistent, Target>);
    p.GetObject = [](const TPersistent& o) -> TPersistent* {
      return const_cast<Target*>((Of<A>(o).*Member).get());
    };
    p.ClearObject = [](TPersistent& o) { (Of<A>(o).*Member).reset(); };
    p.Copy = [](TPersistent& d, const TPersistent& s) {
      const auto& src = Of<A>(s).*Member;
      auto& dst = Of<A>(d).*Member;
      if (!src) {
        dst.reset();
        return;
      }
      if (!dst) dst = std::make_unique<Target>();
      dst->Assign(*src);
    };
    if constexpr (std::is_base_of_v<TNXCollection, Target>) {
      p.Kind = TPropKind::Collection;
      p.GetCollection = [](const TPersistent& o) -> TNXCollection* {
        return const_cast<Target*>((Of<A>(o).*Member).get());
      };
    } else {
      p.Kind = TPropKind::Object;
    }
  } else {
    static_assert(std::is_base_of_v<TPersistent, T>);
    p.GetObject = [](const TPersistent& o) -> TPersistent* {
      return const_cast<T*>(&(Of<A>(o).*Member));
    };
    p.Copy = [](TPersistent& d, const TPersistent& s) {
      (Of<A>(d).*Member).Assign(Of<A>(s).*Member);
    };
    if constexpr (std::is_base_of_v<TNXCollection, T>) {
      p.Kind = TPropKind::Collection;
      p.GetCollection = [](const TPersistent& o) -> TNXCollection* {
        return const_cast<T*>(&(Of<A>(o).*Member));
      };
    } else {
      p.Kind = TPropKind::Object;
    }
  }
  return p;
}

template <class T>
constexpr bool kIsObjectMember =
    std::is_base_of_v<TPersistent, T> ||
    !std::is_void_v<typename UniquePtrTarget<T>::Type>;

}  // namespace detail

template <auto Member>
TPropInfo MakeFieldProp(std::string_view name) {
  using T = typename detail::FieldAccess<Member>::Type;
  if constexpr (detail::kIsObjectMember<T>)
    return detail::BuildObjectProp<Member>(name);
  else
    return detail::BuildValueProp<detail::FieldAccess<Member>>(name, false);
}

template <auto Getter, auto Setter>
TPropInfo MakeMethodProp(std::string_view name) {
  return detail::BuildValueProp<detail::MethodAccess<Getter, Setter>>(
      name, std::is_same_v<decltype(Setter), std::nullptr_t>);
}

// A std::string field that holds UTF-8, published as UTF-16 text: the stream carries every
// character, where an 8-bit text property would keep only those of the code page.
template <auto Member>
TPropInfo MakeUtf8Prop(std::string_view name) {
  using A = detail::FieldAccess<Member>;
  static_assert(std::is_same_v<typename A::Type, std::string>, "a UTF-8 text is a std::string");
  TPropInfo p;
  p.Name = name;
  p.Kind = TPropKind::String;
  p.Wide = true;
  p.Copy = [](TPersistent& d, const TPersistent& s) {
    A::Set(detail::Of<A>(d), A::Get(detail::Of<A>(s)));
  };
  p.GetWide = [](const TPersistent& o) -> std::u16string { return Utf8ToWide(A::Get(detail::Of<A>(o))); };
  p.SetWide = [](TPersistent& o, std::u16string v) { A::Set(detail::Of<A>(o), WideToUtf8(v)); };
  return p;
}

// Declares the default of an ordinal property (a set by its bits, a Boolean as 0 or 1).
inline TPropInfo WithDefault(TPropInfo p, int64_t value) {
  p.HasDefault = true;
  p.Default = value;
  return p;
}

template <class T>
std::unique_ptr<TPersistent> CreateInstance() {
  return std::make_unique<T>();
}

}  // namespace netmsg

// Inside the class body: class info, the class's name and its parent (`inherited`).
#define NX_CLASS(Class, Parent)                                                   \
 public:                                                                          \
  using inherited = Parent;                                                       \
  static const ::netmsg::TClassInfo& StaticClassInfo();                           \
  const ::netmsg::TClassInfo& ClassInfo() const override { return StaticClassInfo(); } \
                                                                                  \
 private:

// In the .cpp: the class info with the properties the class publishes (in streaming
// order after its parent's; a name the parent already publishes keeps its place).
#define NX_DEFINE_CLASS(Class, ...)                                               \
  const ::netmsg::TClassInfo& Class::StaticClassInfo() {                          \
    using Self [[maybe_unused]] = Class;                                          \
    static const ::netmsg::TClassInfo info(#Class, &Class::inherited::StaticClassInfo(), \
                                           &::netmsg::CreateInstance<Class>,      \
                                           {__VA_ARGS__});                        \
    return info;                                                                  \
  }

// A field published under its own name, or under another name.
#define NX_PROP(Field) ::netmsg::MakeFieldProp<&Self::Field>(#Field)
#define NX_PROP_AS(Name, Field) ::netmsg::MakeFieldProp<&Self::Field>(Name)
// A std::string field holding UTF-8, published as UTF-16 text.
#define NX_PROP_UTF8(Field) ::netmsg::MakeUtf8Prop<&Self::Field>(#Field)
// A property read and written through member functions.
#define NX_PROP_RW(Name, Getter, Setter) \
  ::netmsg::MakeMethodProp<&Self::Getter, &Self::Setter>(#Name)
// A property without a setter: never written, "Property is read-only" when read.
#define NX_PROP_RO(Name, Getter) ::netmsg::MakeMethodProp<&Self::Getter, nullptr>(#Name)
// Opt-in: an ordinal property with a declared default, left out of the stream while it
// holds that value (properties declared without one are always written).
#define NX_PROP_DEFAULT(Field, Value) ::netmsg::WithDefault(NX_PROP(Field), (Value))
#define NX_PROP_RW_DEFAULT(Name, Getter, Setter, Value) \
  ::netmsg::WithDefault(NX_PROP_RW(Name, Getter, Setter), (Value))
