// The creator of the model objects whose making runs virtual hooks (bus modules: the image
// size and the inputs; access-module reader entries: their readers). A C++ constructor
// calls the version of the class being constructed, never a descendant's, so such a class
// leaves its hooks out of its constructor and gathers them in RunCreationHooks; the creator
// constructs the object whole, then runs them. The class info of such a class, declared
// with HRVS_DEFINE_CREATED_CLASS, makes its objects through the creator too, so that an
// object made from its class name (a list's copy, a stream read by class name) is whole.
#pragma once

#include "netmsg/published_properties.h"

#include <memory>
#include <utility>

namespace panel {

template <class T, class... Args>
std::unique_ptr<T> CreateModelItem(Args&&... args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  object->RunCreationHooks();
  return object;
}

template <class T>
std::unique_ptr<netmsg::TPersistent> CreateModelItemInstance() {
  return CreateModelItem<T>();
}

}  // namespace panel

// In the .cpp: the class info (as NX_DEFINE_CLASS), made through the creator.
#define HRVS_DEFINE_CREATED_CLASS(Class, ...)                                               \
  const ::netmsg::TClassInfo& Class::StaticClassInfo() {                                    \
    using Self [[maybe_unused]] = Class;                                                    \
    static const ::netmsg::TClassInfo info(#Class, &Class::inherited::StaticClassInfo(),    \
                                           &::panel::CreateModelItemInstance<Class>,        \
                                           {__VA_ARGS__});                                  \
    return info;                                                                            \
  }
