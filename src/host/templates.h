// Templates: named builder functions that assemble an object and its components.
//
//   Templates::Register("BaseItem", [](SceneObject& root) { root.AddComponent<BaseItemScript>(); });
//   Template t = Templates::Get("BaseItem");
//   SceneObject* item = CreateInstance(t, itemsContainer, true);
//
// While a builder runs, the components it adds do not wake; they wake together
// once the object is complete and active, so Awake sees every field the builder set.
#pragma once

#include <functional>
#include <string>

class SceneObject;

using TemplateBuilder = std::function<void(SceneObject& root)>;

struct Template {
    std::string name;
    TemplateBuilder build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class Templates {
public:
    static void Register(const std::string& name, TemplateBuilder builder);
    // The registered template, or an empty one.
    static Template Get(const std::string& name);
    static bool Has(const std::string& name);
};

// Builds a copy of `original` as a child of `parent` (a root when null), keeping the
// local transform the builder gave it, then sets its active flag. Null for an empty template.
SceneObject* CreateInstance(const Template& original, SceneObject* parent, bool isActive = true);
