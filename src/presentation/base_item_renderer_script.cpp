// Building an item's stack of quads.
#include "presentation/base_item_renderer_script.h"

#include <set>

#include "data/utilities.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "presentation/render_quad_script.h"

namespace {
// Reference pixels of a picture to world units: 0.0055234376 x 4 before the division by
// the sprite's footprint (the item's own scale multiplies it back).
constexpr float kPixelToUnit = 0.0055234376f * 4;
constexpr float kFullWidth = 1.4142f * 4;  // a picture of scale 100 spans a 4-cell diamond

// The three left-hand facings are drawn mirrored; straight up and straight down are not.
bool FacesLeft(Common::Direction d) {
    return d == Common::Direction::BOTTOM_LEFT || d == Common::Direction::LEFT || d == Common::Direction::TOP_LEFT;
}
}  // namespace

void BaseItemRendererScript::Init() {
    Clear();
    UpdateRenderQuads();
    // The shift is added to where the container already stands, so it is applied here and not in
    // the rebuilds done by Refresh, where a character would jump at each turn.
    if (BaseItem && BaseItem->IsCharacter()) RandomizeRenderQuadsContainerPosition();
}

void BaseItemRendererScript::Clear() {
    // Quads are scene objects of their own, so their owners must be destroyed; emptying the list
    // alone would leave them on screen.
    for (const auto& quad : _renderQuads)
        if (RenderQuadScript* q = quad.Get()) Destroy(&q->Owner());
    _renderQuads.clear();
}

std::vector<const SpriteCollection::TextureData*> BaseItemRendererScript::_GetCurrentImageLayers() const {
    std::vector<const SpriteCollection::TextureData*> layers;
    if (!BaseItem || !BaseItem->itemData) return layers;
    for (int id : BaseItem->itemData->GetSprites(BaseItem->state)) {
        const SpriteCollection::SpriteData* sprite = Sprites::GetSprite(id);
        if (!sprite) {
            // Drawn without that layer; said once per missing id.
            static std::set<int> reported;
            // The set is shared by all items, and insert reports true only for a new id, so one
            // missing sprite doesn't fill the log at every rebuild.
            if (reported.insert(id).second)
                Log::Error("The sprite " + std::to_string(id) + " of " + BaseItem->itemData->name +
                           " is not in the sprite catalogue");
            // The null holds the slot so that later sprites keep their layer number: if the second
            // of three is missing, the third is still layer 2.
            layers.push_back(nullptr);
            continue;
        }
        layers.push_back(&sprite->GetTextureData(BaseItem->direction));
    }
    return layers;
}

void BaseItemRendererScript::UpdateRenderQuads() {
    const auto layers = _GetCurrentImageLayers();
    for (size_t i = 0; i < layers.size(); ++i) AddRenderQuad(layers[i], static_cast<int>(i));
    if (!BaseItem || !BaseItem->IsCharacter()) return;
    // Set on each rebuild for both outcomes, so a character turning from left to right loses the
    // mirroring again.
    _FlipRenderers(FacesLeft(BaseItem->direction));
}

void BaseItemRendererScript::AddRenderQuad(const SpriteCollection::TextureData* textureData, int layer) {
    if (!textureData || textureData->texture.empty() || !textureData->parent || !RenderQuadsContainer) return;
    std::shared_ptr<const Texture> texture = LoadTexture(textureData->texture);
    // The width check also protects the aspect division below.
    if (!texture || texture->width <= 0) return;  // drawn without this layer; LoadTexture has said why
    if (textureData->numberOfRows <= 0 || textureData->numberOfColumns <= 0) {
        static std::set<std::string> reported;
        if (reported.insert(textureData->texture).second)
            Log::Error("The sheet " + textureData->texture + " has no cells (" +
                       std::to_string(textureData->numberOfColumns) + " x " +
                       std::to_string(textureData->numberOfRows) + "); that layer is left out");
        return;
    }
    RenderQuadScript* quad = Utilities::CreateRenderQuad();
    if (!quad) return;
    SceneObject& o = quad->Owner();
    o.SetParent(RenderQuadsContainer);
    const float g = static_cast<float>(textureData->parent->gridSize);
    // Scale 100 on a grid size of 4 gives about 5.657 / 4 = 1.414, which an item scale of 4 brings
    // back to 5.657 units.
    const float w = (kFullWidth * textureData->scale / 100.0f) / g;
    o.SetLocalPosition({textureData->offsetX * kPixelToUnit / g, textureData->offsetY * kPixelToUnit / g, 0});
    o.SetLocalRotation(Quat::Identity());
    const float aspect = static_cast<float>(texture->height) / static_cast<float>(texture->width);
    // Turns the sheet's proportions into those of one cell. A sheet 1024 wide and 512 high with 8
    // columns and 2 rows has aspect 0.5 and factor 4, so the quad is twice as high as wide,
    // matching its 128 by 256 cells.
    const float cells = static_cast<float>(textureData->numberOfColumns) / static_cast<float>(textureData->numberOfRows);
    o.SetLocalScale({w, w * aspect * cells, 1});
    quad->SetData(*textureData, layer);
    if (quad->Animator)
        quad->Animator->SetTextureSheetData(textureData->numberOfColumns, textureData->numberOfRows,
                                            textureData->framesCount, static_cast<float>(textureData->fps));
    _renderQuads.emplace_back(quad);
    // Each rebuild makes new quads, so the patch reference has to be renewed along with them.
    if (layer == 0) _groundPatch = quad;
}

void BaseItemRendererScript::AppendPictureQuads(std::vector<const QuadRenderer*>& quads) const {
    // Adds to the caller's list without clearing it. The pointers still belong to the quads and
    // are good only until the next Clear, which a change of state or facing brings about.
    for (const auto& ref : _renderQuads)
        if (const RenderQuadScript* quad = ref.Get();
            quad && quad->MeshRenderer && quad->renderingLayer == Common::RenderingLayer::SPRITE)
            quads.push_back(quad->MeshRenderer);
}

void BaseItemRendererScript::RandomizeRenderQuadsContainerPosition() {
    if (!RenderQuadsContainer) return;
    // Up to 0.3 either way on both ground axes, so characters sharing a cell don't cover each
    // other exactly.
    const float x = GameRandom().Range(-0.3f, 0.3f);
    const float z = GameRandom().Range(-0.3f, 0.3f);
    RenderQuadsContainer->SetLocalPosition(RenderQuadsContainer->LocalPosition() + Vec3{x, 0, z});
}

void BaseItemRendererScript::Refresh() {
    // Compares with what was recorded at the last rebuild, which makes a call on an unchanged item
    // cheap enough for every frame.
    if (!BaseItem || (BaseItem->direction == _oldDirection && BaseItem->state == _oldState)) return;
    Clear();
    UpdateRenderQuads();
    _oldDirection = BaseItem->direction;
    _oldState = BaseItem->state;
}

void BaseItemRendererScript::_FlipRenderers(bool isTrue) {
    // Mirroring the container rather than each quad flips the layers' sideways offsets too, so the
    // stack stays aligned.
    if (RenderQuadsContainer) RenderQuadsContainer->SetLocalScale({isTrue ? -1.0f : 1.0f, 1, 1});
}

void BaseItemRendererScript::ShowGroundPatch(bool isTrue) {
    if (RenderQuadScript* patch = _groundPatch.Get()) patch->Owner().SetActive(isTrue);
}
