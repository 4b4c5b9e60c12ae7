// The info window: the selected item's catalogue values as labelled rows beside its picture.
//
//   UIManager::instance->ShowInfoWindow();   // fills itself from SceneManager's selectedItem
//   InfoWindowScript::instance->InfoPanel    // holds one InfoItemCtrl row per value shown
//
// It is filled once when it opens and does not follow later changes of the item.
#pragma once

#include <string>

#include "host/component.h"
#include "host/object.h"
#include "host/templates.h"
#include "windows/window_script.h"

class BaseItemScript;
class RawImage;
class SceneObject;
class Text;

// One row: a property's name and its value.
class InfoItemCtrl : public Component {
public:
    Text* Property = nullptr;  // set in the template
    Text* Value = nullptr;

    void SetData(const std::string& property, const std::string& value);
};

class InfoWindowScript : public WindowScript {
public:
    static InfoWindowScript* instance;

    // Set in the template.
    Template InfoItem;  // a row; its root carries InfoItemCtrl
    Text* Title = nullptr;
    RawImage* ThumbImage = nullptr;
    SceneObject* InfoPanel = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void Init();
    void RenderInfo();
    void CreateInfoItem(const std::string& property, const std::string& value);

    // A float as the rows write it: up to seven significant digits, no trailing zeros.
    static std::string Number(float value);

private:
    Ref<BaseItemScript> _baseItem;
};
