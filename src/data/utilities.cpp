// The shared helpers.
#include "data/utilities.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "camera/camera_manager.h"
#include "host/camera.h"
#include "host/scene_object.h"
#include "presentation/render_quad_script.h"
#include "scene/scene_manager.h"

SceneObject* Utilities::CreateInstance(const Template& original, SceneObject* parent, bool isActive) {
    // The leading :: reaches the free function of the same name; without it this method would call
    // itself without end.
    return ::CreateInstance(original, parent, isActive);
}

RenderQuadScript* Utilities::CreateRenderQuad() {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return nullptr;
    SceneObject* quad = CreateInstance(scene->RenderQuad, scene->ItemsContainer, true);
    return quad ? quad->GetComponent<RenderQuadScript>() : nullptr;
}

// The sign of the cross product tells the side and acos the size, from 0 to 180. With B at the
// origin, A = (0, 1) and C = (1, 0) give cross -1 and angle 90, so r is -90 and the result 90;
// swapping A and C gives r = 90 and the result 270.
float Utilities::ClockwiseAngleOf3Points(Vec2 A, Vec2 B, Vec2 C) {
    Vec2 from = A - B, to = C - B;
    float cross = from.x * to.y - from.y * to.x;
    float s = cross >= 0 ? 1.0f : -1.0f;
    float lengths = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    float angle = 0;
    // A ray of no length has no direction: the angle stays 0 and a division by zero is avoided.
    if (lengths >= 1e-15f) {
        // Rounding can push the ratio just past 1, where acos would give NaN.
        float cosine = std::clamp((from.x * to.x + from.y * to.y) / lengths, -1.0f, 1.0f);
        angle = std::acos(cosine) * 57.29578f;
    }
    float r = s * angle;
    return r > 0 ? 360.0f - r : -r;
}

Vec2 Utilities::GetScreenPosition(Vec3 position) {
    CameraManager* cameras = CameraManager::instance;
    if (!cameras || !cameras->MainCamera) return {};
    Vec3 p = cameras->MainCamera->WorldToScreenPoint(position);
    return {p.x, p.y};
}

std::string Utilities::CleanStringForFloat(const std::string& input) {
    if (input.empty()) return "";
    // Half-typed text such as "-" or "3." passes, while "+5" and "1e3" become "0".
    static const std::regex kFloat("^-?[0-9]*(?:\\.[0-9]*)?$");
    return std::regex_match(input, kFloat) ? input : "0";
}

std::string Utilities::CleanStringForInt(const std::string& input) {
    if (input.empty()) return "";
    static const std::regex kInt("([-+]?[0-9]+)");
    return std::regex_search(input, kInt) ? input : "0";
}

std::string Utilities::DisplayName(const std::string& name) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string shown;
    shown.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && upper(c)) {
            const char before = name[i - 1];
            const bool afterWord = lower(before) || digit(before);
            // Splits before the last capital of a run: in "HTTPServer" the S follows P and
            // precedes e, giving "HTTP Server".
            const bool endsCapitals = upper(before) && i + 1 < name.size() && lower(name[i + 1]);
            if (afterWord || endsCapitals) shown += ' ';
        }
        shown += c;
    }
    return shown;
}
