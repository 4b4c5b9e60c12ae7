// An item's drawing: one quad per sprite of its current state, with the picture for its
// facing, stacked in a container that faces the camera; rebuilt when state or facing change.
//
//   renderer->Init();       // once, when the item is set up
//   renderer->Refresh();    // every frame: rebuilds only after a change
//
// Characters facing left show their right-facing pictures mirrored. The first quad doubles
// as the item's ground patch, hidden while the item is dragged.
#pragma once

#include <vector>

#include "data/common.h"
#include "data/sprite_collection.h"
#include "host/component.h"
#include "host/object.h"

class BaseItemScript;
class QuadRenderer;
class RenderQuadScript;
class SceneObject;

class BaseItemRendererScript : public Component {
public:
    BaseItemScript* BaseItem = nullptr;              // set in the template
    SceneObject* RenderQuadsContainer = nullptr;     // set in the template

    void Init();
    void Clear();
    void UpdateRenderQuads();
    void RandomizeRenderQuadsContainerPosition();
    void Refresh();
    void ShowGroundPatch(bool isTrue);
    const std::vector<Ref<RenderQuadScript>>& GetRenderQuads() const { return _renderQuads; }
    // Appends the quads that show the item itself (its sprites, not its ground patch or
    // shadow): what a tap on its picture aims at.
    void AppendPictureQuads(std::vector<const QuadRenderer*>& quads) const;

private:
    std::vector<const SpriteCollection::TextureData*> _GetCurrentImageLayers() const;
    void AddRenderQuad(const SpriteCollection::TextureData* textureData, int layer);
    void _FlipRenderers(bool isTrue);

    std::vector<Ref<RenderQuadScript>> _renderQuads;
    Common::Direction _oldDirection = Common::Direction::BOTTOM;
    Common::State _oldState = Common::State::IDLE;
    Ref<RenderQuadScript> _groundPatch;
};
