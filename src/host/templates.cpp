// The template registry and instantiation.
#include "host/templates.h"

#include <map>

#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"

namespace {
// Keeps builders by name in a map made on first use, so registration may run during static
// initialisation, and makes an instance by running a looked-up copy of a builder on a new object.
std::map<std::string, TemplateBuilder>& Registry() {
    static std::map<std::string, TemplateBuilder> registry;
    return registry;
}
}  // namespace

void Templates::Register(const std::string& name, TemplateBuilder builder) { Registry()[name] = std::move(builder); }

Template Templates::Get(const std::string& name) {
    auto it = Registry().find(name);
    if (it == Registry().end()) return {name, {}};
    return {name, it->second};
}

bool Templates::Has(const std::string& name) { return Registry().count(name) != 0; }

SceneObject* CreateInstance(const Template& original, SceneObject* parent, bool isActive) {
    if (!original) {
        Log::Error("Unknown template: " + original.name);
        return nullptr;
    }
    SceneObject* object = SceneObject::Create(original.name, parent);
    // Held only while the builder runs; it must be down again before SetActive wakes the finished
    // copy.
    object->_building = true;
    original.build(*object);
    object->_building = false;
    object->SetActive(isActive);  // wakes the whole copy when it is active
    return object;
}
