// Identity, geometry, state, selection and dragging of a placed item.
#include "items/base_item_script.h"

#include <cmath>

#include "camera/camera_manager.h"
#include "data/data_base_manager.h"
#include "data/utilities.h"
#include "items/attacker_script.h"
#include "items/defender_script.h"
#include "economy/production_script.h"
#include "economy/training_script.h"
#include "ground/ground_manager.h"
#include "ground/walker_script.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/physics.h"
#include "host/scene_object.h"
#include "presentation/base_item_renderer_script.h"
#include "presentation/particles_script.h"
#include "presentation/render_quad_script.h"
#include "presentation/ui_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "windows/ui_manager.h"

void BaseItemScript::Awake() {
    // Clockwise screen angles (degrees from the screen image of world -z) to facings;
    // the order decides ties.
    _angleToDirectionMap = {{0.0f, Common::Direction::BOTTOM_RIGHT}, {51.0f, Common::Direction::BOTTOM},
                            {110.0f, Common::Direction::BOTTOM_LEFT}, {153.0f, Common::Direction::LEFT},
                            {190.0f, Common::Direction::TOP_LEFT},    {220.0f, Common::Direction::TOP},
                            {290.0f, Common::Direction::TOP_RIGHT},   {357.0f, Common::Direction::RIGHT}};
}

void BaseItemScript::Update() {
    if (Renderer) Renderer->Refresh();
    // Production runs only in the home base.
    if (Production && itemData && itemData->configuration.productionRate > 0 && SceneManager::instance &&
        SceneManager::instance->gameMode == Common::GameMode::NORMAL)
        Production->UpdateProduction();
}

void BaseItemScript::OnDestroy() {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    // Connected items go together with this one; those already gone resolve to null and are
    // skipped.
    for (const auto& connected : connectedItems)
        if (BaseItemScript* item = connected.Get()) scene->RemoveItem(item);
}

// --- Geometry -----------------------------------------------------------------

void BaseItemScript::SetSize(Vec3 size) { Owner().SetLocalScale(size); }

Vec3 BaseItemScript::GetSize() const {
    Vec3 s = Owner().LocalScale();
    // The scale doubles as the footprint. Height is left out so that adding half the size in
    // GetCenterPosition does not lift the point off the ground.
    return {s.x, 0, s.z};
}

void BaseItemScript::SetPosition(Vec3 position) { Owner().SetLocalPosition(position); }

Vec3 BaseItemScript::GetPosition() const { return Owner().LocalPosition(); }

// The cast cuts toward zero: 3.7 gives 3, and -0.5 gives 0.
int BaseItemScript::GetPositionX() const { return static_cast<int>(GetPosition().x); }

int BaseItemScript::GetPositionZ() const { return static_cast<int>(GetPosition().z); }

// The position is the corner with the lowest x and z: an item of size 3 at (10, 0, 20) has its
// centre at (11.5, 0, 21.5).
Vec3 BaseItemScript::GetCenterPosition() const { return GetPosition() + GetSize() / 2.0f; }

std::vector<Vec3> BaseItemScript::GetOuterCells() const {
    const int s = static_cast<int>(GetSize().x);
    std::vector<Vec3> cells;
    // An item of a single cell has no ring, so callers must expect an empty list;
    // AttackerScript::Attack then starts no walk.
    if (s < 2) return cells;
    const Vec3 p = GetPosition();
    // Both ends are included, so the ring has 4 * s points: for size 3, 12 of the 4 x 4 grid.
    // Points with i or j equal to s lie just past the footprint, those at 0 on its near edge.
    for (int i = 0; i <= s; ++i)
        for (int j = 0; j <= s; ++j)
            if (i == 0 || j == 0 || i == s || j == s) cells.push_back(p + Vec3{float(i), 0, float(j)});
    return cells;
}

std::vector<Vec3> BaseItemScript::GetFrontCells() const {
    // Along the far z side first, then along the far x side up to the far corner.
    const int s = static_cast<int>(GetSize().x);
    const Vec3 p = GetPosition();
    std::vector<Vec3> cells;
    for (int i = 0; i <= s; ++i) {
        for (int j = 0; j <= s; ++j) {
            // Keeps the two far sides only, one step past the footprint. For size 2 the offsets
            // come in the order (0,2), (1,2), (2,0), (2,1), (2,2), so the far corner is last.
            if (i != s && j != s) continue;
            const Vec3 c = p + Vec3{float(i), 0, float(j)};
            // Cells past the edge of the ground are left out, so the list can be shorter than 2 *
            // s + 1, or empty.
            if (c.x >= 0 && c.x < kGroundSize && c.z >= 0 && c.z < kGroundSize) cells.push_back(c);
        }
    }
    return cells;
}

Vec3 BaseItemScript::GetRandomFrontCellPosition() const {
    const std::vector<Vec3> cells = GetFrontCells();
    // The far corner, last in the list, is never chosen while there are others.
    if (cells.empty()) return GetPosition();  // a building in the far corner of the ground
    return cells[static_cast<size_t>(GameRandom().Range(0, static_cast<int>(cells.size()) - 1))];
}

bool BaseItemScript::_IsInPlacablePosition() const {
    const GroundManager* ground = GroundManager::instance;
    // Without item data the footprint counts as one cell; without a ground manager no position is
    // placeable.
    const int size = itemData ? itemData->gridSize : 1;
    return ground && ground->IsPositionPlacable(GetPosition(), size, size, instanceId);
}

// --- State and facing ---------------------------------------------------------

void BaseItemScript::SetState(Common::State newState) {
    // Setting the same state again does nothing, so callers may repeat it without refreshing the
    // connected items each time.
    if (newState == state) return;
    state = newState;
    UpdateConnectedItems();
}

void BaseItemScript::SetDirection(Common::Direction newDirection) {
    direction = newDirection;
    UpdateConnectedItems();
}

void BaseItemScript::SetAngle(float angle) {
    float best = 999;
    Common::Direction choice = Common::Direction::BOTTOM_RIGHT;
    // Takes the key with the smallest plain difference. An angle of 80 is 29 from 51 and 30 from
    // 110, so it faces BOTTOM. At 205 both 190 and 220 are 15 away, and the strict comparison
    // keeps the earlier entry, TOP_LEFT.
    for (const auto& [key, dir] : _angleToDirectionMap) {
        const float d = std::fabs(angle - key);
        if (d < best) {
            best = d;
            choice = dir;
        }
    }
    direction = choice;
    UpdateConnectedItems();
}

void BaseItemScript::LookAt(Vec3 point) {
    const Vec3 world = Owner().WorldPosition();
    // The angle is taken on the screen, at the item's own point, from the image of world -z to the
    // image of `point`. This is the zero direction that the map filled in Awake counts from.
    const Vec2 b = Utilities::GetScreenPosition(world);
    const Vec2 a = Utilities::GetScreenPosition(world - Vec3{0, 0, 1});
    const Vec2 c = Utilities::GetScreenPosition(point);
    SetAngle(Utilities::ClockwiseAngleOf3Points(a, b, c));
}

// --- Set-up -------------------------------------------------------------------

void BaseItemScript::SetItemData(int itemId, int posX, int posZ) {
    itemData = Items::GetItem(itemId);
    // An unknown id leaves itemData null, which is why other methods check it before use. Nothing
    // else of the item is set up then.
    if (!itemData) {
        Log::Error("Unknown catalogue id " + std::to_string(itemId));
        return;
    }
    Owner().name = itemData->name + " [INSTANCE]";
    // Sets the footprint that GetSize and all the cell lists read.
    SetSize(Vec3::One() * static_cast<float>(itemData->gridSize));
    healthPoints = itemData->configuration.healthPoints;
    if (Renderer) Renderer->Init();
    if (Walker) Walker->SetData(this);
    if (Attacker) Attacker->SetData(this);
    if (Training) Training->SetData(this);
    if (UI) UI->SetData(this);
    if (Particles) Particles->SetData(this);
    // The same condition as in Update, so UpdateProduction runs only on a producer that has been
    // given its data here.
    if (Production && itemData->configuration.productionRate > 0) Production->SetData(this);
    connectedItems.clear();
    if (Defender && itemData->configuration.defenceRange > 0) {
        Defender->SetData(this);
        Defender->SearchForAttacker();
    }
    // Characters have their collider switched off; buildings and walls keep theirs on.
    if (BoxCollider) BoxCollider->enabled = !itemData->configuration.isCharacter;
    SetPosition({static_cast<float>(posX), 0, static_cast<float>(posZ)});
    UpdateConnectedItems();
}

// --- Selection and dragging ---------------------------------------------------

void BaseItemScript::SetSelected(bool isTrue) {
    SoundManager* sound = SoundManager::instance;
    if (isTrue) {
        if (UI) UI->ShowSelectionUI(true);
        UpdateConnectedItems();
        if (sound) sound->PlaySound(sound->TapOnItem, false);
        if (UIManager::instance) UIManager::instance->ShowItemOptions();
        return;
    }
    if (UI) UI->ShowSelectionUI(false);
    // Reached when the item is let go of while still lifted over a place it cannot take. It
    // returns to the last good position, which OnItemDragStart remembered.
    if (!_IsInPlacablePosition()) {
        SetPosition(_oldPosition);
        // While it was lifted, a purchase may have taken its old place: then it goes to the free
        // place nearest the middle, so that two items never stand (or are saved) on one cell.
        GroundManager* ground = GroundManager::instance;
        if (!_IsInPlacablePosition() && ground && itemData) {
            const Vec3 free = ground->GetFreePositionForItem(itemData->gridSize, itemData->gridSize);
            if (free != GroundManager::kNoPosition) SetPosition(free);
        }
        // The earlier drop returned early because the place was not free, so the grid is still
        // shown and the ground nodes are not yet taken. This call completes the drop; the event is
        // not used, so null will do.
        OnItemDragStop(nullptr);
    }
    if (UIManager::instance) UIManager::instance->HideItemOptions();
    UpdateConnectedItems();
}

void BaseItemScript::OnItemDragStart(CameraEvent evt) {
    // Keeps the distance between the grabbed point and the item's corner, so it does not jump to
    // the pointer. An item at x = 10 grabbed at 11.4 gives -1.4; with the pointer at 13.7 it lands
    // on floor(12.3) = 12.
    _deltaDistance = GetPosition() - evt.point;
    // The item gives up its cells while it is lifted. OnItemDragStop takes cells again, but only
    // on a free place.
    if (GroundManager::instance) GroundManager::instance->UpdateBaseItemNodes(*this, GroundManager::Action::REMOVE);
    // A drag that starts where the item cannot stand continues an earlier one, so _oldPosition
    // must keep the last good place and the grid is already on.
    if (!_IsInPlacablePosition()) return;
    if (Renderer) Renderer->ShowGroundPatch(false);
    if (BaseItemSelectionUIScript* selection = SelectionUI()) selection->ShowGrid(true);
    _oldPosition = GetPosition();
}

void BaseItemScript::OnItemDrag(CameraEvent evt) {
    const Vec3 p = evt.point + _deltaDistance;
    const Vec3 cell{std::floor(p.x), 0, std::floor(p.z)};  // rounded down, also below zero
    // Within one cell nothing changes, so the sound and the refresh come once for each cell
    // crossed.
    if (cell == GetPosition()) return;
    SetPosition(cell);
    UpdateConnectedItems();
    // The colour only shows whether the item could stand here; the drag itself goes on over
    // occupied cells.
    if (BaseItemSelectionUIScript* selection = SelectionUI())
        selection->SetGridColor(_IsInPlacablePosition() ? kGreen : kRed);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->Tap1, false);
}

void BaseItemScript::OnItemDragStop(const CameraEvent*) {
    if (!_IsInPlacablePosition()) return;  // stays lifted where it was dropped
    if (Renderer) Renderer->ShowGroundPatch(true);
    if (BaseItemSelectionUIScript* selection = SelectionUI()) selection->ShowGrid(false);
    // Cells are taken and the position saved only after the check above, so a place the item
    // cannot take is never written to the data base.
    if (GroundManager::instance) GroundManager::instance->UpdateBaseItemNodes(*this, GroundManager::Action::ADD);
    if (DataBaseManager::instance) DataBaseManager::instance->UpdateItemData(*this);
    if (SoundManager* sound = SoundManager::instance) sound->PlaySound(sound->TapOnItem, false);
}

// --- Walls --------------------------------------------------------------------

void BaseItemScript::UpdateWall() {
    GroundManager* ground = GroundManager::instance;
    if (!ground) return;
    const BaseItemScript* right = ground->GetItemInPosition(GetPosition() + Vec3{1, 0, 0});
    const BaseItemScript* up = ground->GetItemInPosition(GetPosition() + Vec3{0, 0, 1});
    // Bit 1 stands for a wall on the +x side and bit 2 for one on the +z side: none gives frame 0,
    // both give 3. Walls on the other two sides do not change this item's frame.
    wallFrame = (right && right->HasName("Wall") ? 1 : 0) + (up && up->HasName("Wall") ? 2 : 0);
    // The frame goes to the first render quad only. Before the quads exist it is just kept in
    // wallFrame.
    if (!Renderer || Renderer->GetRenderQuads().empty()) return;
    if (RenderQuadScript* quad = Renderer->GetRenderQuads().front().Get())
        if (quad->Animator) quad->Animator->SetFrame(wallFrame);
}

BaseItemSelectionUIScript* BaseItemScript::SelectionUI() const { return UI ? UI->selectionUIInstance.Get() : nullptr; }

// --- Combat -------------------------------------------------------------------

void BaseItemScript::OnReceiveHit(BaseItemScript* enemy) {
    // Several attackers may strike the same item; hits after its fall are ignored, so the
    // destruction below runs only once.
    if (isDestroyed || !enemy || !enemy->itemData || !itemData) return;
    if (UI) UI->ShowEnergyBarUI(true);
    healthPoints -= enemy->itemData->configuration.hitPoints;
    if (UI && UI->energyBarUIInstance.Get())
        UI->energyBarUIInstance.Get()->SetProgress(healthPoints / itemData->configuration.healthPoints);
    // All that follows belongs to the fatal hit.
    if (healthPoints > 0) return;

    healthPoints = 0;
    if (Walker) Walker->CancelWalk();
    SetState(Common::State::DESTROYED);
    isDestroyed = true;
    if (UI) UI->ShowEnergyBarUI(false);
    // Frees the cells of the fallen item on the ground map.
    if (GroundManager::instance) GroundManager::instance->UpdateBaseItemNodes(*this, GroundManager::Action::REMOVE);
    // Characters and walls fall without the camera shake and the destruction effect.
    if (!IsCharacter() && !HasName("Wall")) {
        if (CameraManager::instance) CameraManager::instance->ShakeCamera(0.5f, 0.5f);
        if (Particles) Particles->ShowDestructionParticle();
    }
    // Comes last, so that listeners find the item already marked as destroyed, with zero health
    // and off the ground map.
    if (!OnItemDestroy.Empty()) OnItemDestroy.Invoke(this);
}
