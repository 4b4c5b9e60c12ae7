// The render test card: every kind of picture the renderer draws, in front of the camera.
#include "templates/render_test_card.h"

#include <memory>
#include <vector>

#include "host/camera.h"
#include "host/render.h"
#include "host/scene_object.h"

namespace {
// Builds a square RGBA picture, cells * cellPixels on a side, four bytes a pixel. With 8 and 8 it
// is 64 pixels wide and takes 16384 bytes.
std::shared_ptr<Texture> Checkers(int cells, int cellPixels, Color a, Color b) {
    const int size = cells * cellPixels;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Integer division turns a pixel into its cell. Where the two cell numbers add up to
            // an odd number the cell gets `a`, otherwise `b`, so the cell at pixel (0, 0) is `b`.
            const Color c = ((x / cellPixels + y / cellPixels) % 2) ? a : b;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            // Channels are expected in 0 to 1. The cast drops the fraction: 0.85 gives 216.75,
            // stored as 216.
            p[0] = static_cast<uint8_t>(c.r * 255), p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255), p[3] = static_cast<uint8_t>(c.a * 255);
        }
    return MakeTexture("RenderTest/Checkers", size, size, std::move(pixels));
}

// A panel picture: a dark frame `border` pixels wide around a light middle.
std::shared_ptr<Texture> Frame(int size, int border) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // With size 32 and border 8, pixels 0 to 7 and 24 to 31 on either axis are frame,
            // which leaves a middle of 16 by 16.
            const bool edge = x < border || y < border || x >= size - border || y >= size - border;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = edge ? 40 : 230, p[1] = edge ? 50 : 210, p[2] = edge ? 120 : 90, p[3] = 255;
        }
    return MakeTexture("RenderTest/Frame", size, size, std::move(pixels));
}

constexpr int kCardQueue = 6000;  // over everything the game draws

}  // namespace

// Does nothing without a main camera. The card is a child of the camera, so it follows every move
// and turn and keeps its place in the view.
void BuildRenderTestCard() {
    Camera* camera = Camera::main;
    if (!camera) return;
    SceneObject* card = SceneObject::Create("RenderTestCard", &camera->Owner());
    card->SetLocalPosition({0, 0, 20});

    SceneObject* quadObject = SceneObject::Create("Checkers", card);
    quadObject->SetLocalPosition({-8, 0, 0});
    quadObject->SetLocalScale({8, 8, 1});
    auto* quad = quadObject->AddComponent<QuadRenderer>();
    quad->material = std::make_shared<Material>();
    quad->material->renderQueue = kCardQueue;
    quad->material->mainTexture = Checkers(8, 8, {0.85f, 0.2f, 0.15f, 1}, {0.95f, 0.92f, 0.8f, 1});

    SceneObject* panelObject = SceneObject::Create("Panel", card);
    panelObject->SetLocalPosition({8, 0, 0});
    auto* panel = panelObject->AddComponent<SpriteRenderer>();
    panel->sprite = Frame(32, 8);
    panel->size = {10, 6};
    panel->renderQueue = kCardQueue;
    panel->sliced = true;
    // Must equal the border given to Frame above, so that the slices are cut exactly where the
    // dark edge meets the light middle.
    panel->border = 8;
    panel->pixelsPerUnit = 16;  // a frame half a unit wide, however wide the panel

    SceneObject* labelObject = SceneObject::Create("Label", card);
    labelObject->SetLocalPosition({0, 7, 0});
    auto* label = labelObject->AddComponent<TextMesh>();
    label->text = "Stockade <color=#40e0ff>render</color> test";
    label->characterSize = 0.05f;
    label->fontSize = 48;
    label->bold = true;
    // A later queue than the quad and the panel, so the words are drawn after both.
    label->renderQueue = kCardQueue + 100;
}
