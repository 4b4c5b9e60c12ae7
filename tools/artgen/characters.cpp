// The people: builder, sword man, archer and the tower's archer. Each figure is a
// little rig of round parts (capsules and balls) posed in its own frame - right,
// up, forward - turned to the facing, projected, and drawn far to near. Drawing all
// five facings from one rig keeps them consistent.
#include <algorithm>

#include "art.h"

namespace art {
namespace {

// Colours for one role. Boots, belt, skin and trim have defaults shared by the roles, while shirt,
// sleeves, legs and hat have none here and rely on LookOf.
struct Look {
    Rgb skin = pal::kSkin;
    Rgb shirt, sleeves, legs, boots = Rgb::Hex(0x5a3b24), belt = Rgb::Hex(0x5a3b24);
    Rgb hat, trim = pal::kBannerGold;
};

// Each case must set shirt, sleeves, legs and hat. A role missing from the switch would come back
// with those four left as Rgb makes them.
Look LookOf(Role role) {
    Look l;
    switch (role) {
        case Role::Builder:
            l.shirt = Rgb::Hex(0xe9a23b);
            l.sleeves = Rgb::Hex(0xe9a23b);
            l.legs = Rgb::Hex(0x56698a);
            l.hat = Rgb::Hex(0xd2452e);
            break;
        case Role::SwordMan:
            l.shirt = Rgb::Hex(0xc9402e);
            l.sleeves = Rgb::Hex(0x9aa3ad);
            l.legs = Rgb::Hex(0x6b4a32);
            l.hat = pal::kSteel;
            break;
        case Role::Archer:
            l.shirt = Rgb::Hex(0x9f7446);
            l.sleeves = Rgb::Hex(0x4f8f3a);
            l.legs = Rgb::Hex(0x4a5a36);
            l.hat = Rgb::Hex(0x4f8f3a);
            break;
        case Role::TowerArcher:
            l.shirt = Rgb::Hex(0x8a5a36);
            l.sleeves = Rgb::Hex(0xd0582e);
            l.legs = Rgb::Hex(0x5a4634);
            l.hat = Rgb::Hex(0xd0582e);
            break;
    }
    return l;
}

// --- Round parts in screen space -------------------------------------------------

void CapsulePath(cairo_t* cr, V2 a, V2 b, double R) {
    // The outline is two half circles joined by straight sides. Only the path is built here; the
    // caller fills and strokes it.
    V2 d = b - a;
    double len = std::hypot(d.x, d.y);
    // cairo_arc joins its start to the current point with a line, so a fresh sub-path keeps a
    // stray line out of the outline.
    cairo_new_sub_path(cr);
    // A limb seen end-on projects to almost a single point and has no usable direction, so one
    // full circle replaces the two halves.
    if (len < 1e-6) {
        cairo_arc(cr, a.x, a.y, R, 0, 2 * kPi);
        return;
    }
    double ang = std::atan2(d.y, d.x);
    // For an axis pointing right (ang 0) this arc runs from -90 to 90 degrees around b and the
    // next from 90 to 270 around a. Cairo's joining line between them makes one side, and closing
    // the path makes the other.
    cairo_arc(cr, b.x, b.y, R, ang - kPi / 2, ang + kPi / 2);
    cairo_arc(cr, a.x, a.y, R, ang + kPi / 2, ang + 3 * kPi / 2);
    cairo_close_path(cr);
}

// Fills the current path with a light-from-the-upper-left gradient over this box and outlines it.
void ShadeFill(cairo_t* cr, V2 centre, double R, Rgb c, double outline = 2.2) {
    // The gradient axis runs diagonally, 0.7 R either way from the centre. Cairo pads a gradient
    // beyond its ends, so parts of the path outside that span take the end colours.
    cairo_pattern_t* g = cairo_pattern_create_linear(centre.x - R * 0.7, centre.y - R * 0.7, centre.x + R * 0.7,
                                                     centre.y + R * 0.7);
    Rgb hi = c.Shade(1.18), lo = c.Shade(0.74);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 0.45, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    // Preserving the path lets the same shape be stroked as the outline below.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the source, so this drops only the one taken at
    // creation; without it every part drawn would leak a pattern.
    cairo_pattern_destroy(g);
    SetColor(cr, c.Shade(0.5));
    StrokePx(cr, outline);
}

// The gradient reaches over the larger of the radius and half the axis length, so a long limb is
// shaded along its whole length. With a at (0,0), b at (40,0) and R 5 the centre is (20,0) and the
// reach 20, so the light runs from (6,-14) to (34,14).
void Capsule(cairo_t* cr, V2 a, V2 b, double R, Rgb c) {
    CapsulePath(cr, a, b, R);
    V2 m = (a + b) * 0.5;
    ShadeFill(cr, m, std::max(R, std::hypot(b.x - a.x, b.y - a.y) / 2), c);
}

// The radial gradient starts from a small circle up and left of the centre. That circle's far edge
// lies about 0.63 R out, within the outer circle of 1.05 R, so the colour stops cover the whole
// ball.
void Ball(cairo_t* cr, V2 c, double R, Rgb col) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, R, 0, 2 * kPi);
    cairo_pattern_t* g = cairo_pattern_create_radial(c.x - R * 0.35, c.y - R * 0.4, R * 0.1, c.x, c.y, R * 1.05);
    Rgb hi = col.Shade(1.2), lo = col.Shade(0.76);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 0.6, col.r, col.g, col.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, col.Shade(0.5));
    StrokePx(cr, 2.2);
}

// --- The rig ------------------------------------------------------------------------

struct Rig {
    // Projection from world space to pixels; Character copies in the one it is given.
    Iso iso;
    // The figure's own axes in world space. They must be unit length and at right angles, or the
    // figure would be stretched or skewed when turned; Character derives right from fwd to keep
    // this so.
    V3 right, up{0, 1, 0}, fwd;
    // Local (right, up, forward) to world.
    V3 W(V3 l) const { return right * l.x + up * l.y + fwd * l.z; }
    V2 S(V3 l) const { return iso(W(l)); }
    // Larger means farther from the viewer. Callers subtract a small bias to bring a part forward
    // and add one to push it back.
    double Depth(V3 l) const { return Iso::Depth(W(l)); }
    static constexpr double kPx = 90.51;  // px per world unit across the view
};

// One part waiting to be drawn. Parts are queued with their depth first and painted after sorting,
// so the order of the code does not decide what covers what.
struct Prim {
    double depth;
    std::function<void()> draw;
};

// World direction the figure looks in. The diagonals are normalised because the result becomes a
// rig axis. Measured against the screen vectors below, kRight runs straight across the screen,
// while kBottomRight moves 0.707 right for 0.354 down. Any other value falls back to
// kBottomRight's direction.
V3 FacingVector(Facing f) {
    switch (f) {
        case kBottom: return V3{-1, 0, -1}.Unit();
        case kBottomRight: return {0, 0, -1};
        case kRight: return V3{1, 0, -1}.Unit();
        case kTopRight: return {1, 0, 0};
        case kTop: return V3{1, 0, 1}.Unit();
    }
    return {0, 0, -1};
}

// Screen directions as world vectors: right, up (within the view plane) and toward us.
const V3 kScreenRight = V3{1, 0, -1}.Unit();
// Unit length and perpendicular to kScreenRight, so together with the view direction the two form
// a frame in which a point on a sphere can be rebuilt from its pixel.
const V3 kScreenUp{0.35355, 0.86603, 0.35355};

// The visible part of a cap of the sphere (centre c, radius r): every point of the
// surface within `theta` of direction n. Hair, hoods, helmets and beards. Drawn per
// pixel so that any size of cap, seen from any side, comes out right.
void SphereCap(cairo_t* cr, Iso iso, V3 c, double r, V3 n, double theta, Rgb color) {
    // Callers pass plain sums such as up - f * 0.2. The comparison with cosT below holds only for
    // a unit vector.
    n = n.Unit();
    const V3 view = kToCamera.Unit();
    const double R = r * Rig::kPx, cosT = std::cos(theta);
    const V2 s = iso(c);
    // Room for the diameter plus a margin. A radius of 0.1976 gives R of about 17.9 px, so 36 + 4
    // = 40 pixels a side.
    const int size = static_cast<int>(std::ceil(2 * R)) + 4;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const double ox = s.x - size / 2.0, oy = s.y - size / 2.0;
    for (int y = 0; y < size; ++y) {
        // Rows are found by stride, since cairo may pad them beyond size * 4 bytes.
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            // Offset of the pixel's centre from the sphere's centre, measured in radii, so the
            // sphere's outline is the unit circle.
            const double u = (ox + x + 0.5 - s.x) / R, w = (oy + y + 0.5 - s.y) / R;
            // On a unit sphere the three squared coordinates add up to 1, so q is the squared
            // height of the surface toward the viewer. Zero or less means the pixel misses the
            // sphere, and the square root below must not see a negative value.
            const double q = 1 - u * u - w * w;
            if (q <= 0) {
                px[x] = 0;
                continue;
            }
            // The surface direction under this pixel, already unit length. The w term is
            // subtracted because image rows grow downward while kScreenUp points up.
            const V3 d = kScreenRight * u - kScreenUp * w + view * std::sqrt(q);
            const double inside = (d.Dot(n) - cosT) * R;  // px inside the cap's edge
            // A one-pixel soft edge: half a pixel outside the cap gives 0, the edge itself 0.5,
            // and half a pixel inside gives 1.
            const double alpha = std::clamp(inside + 0.5, 0.0, 1.0);
            if (alpha <= 0) {
                px[x] = 0;
                continue;
            }
            // Brightness runs from 0.74 where the surface faces away from the light up to 1.16
            // where the dot product reaches 1.
            Rgb k = color.Shade(0.74 + 0.42 * std::max(0.0, d.Dot(kLight)));
            const double rim = (1 - std::sqrt(u * u + w * w)) * R;  // px from the outline
            const double edge = std::min(inside, rim);
            // Darkens a band along the nearer of the cap's edge and the sphere's outline, to match
            // the stroked parts. At 0.6 px or less the colour is fully dark, at 1.1 px half mixed,
            // and from 1.6 px untouched.
            if (edge < 1.6) k = k.Mix(color.Shade(0.5), std::clamp(1.6 - edge, 0.0, 1.0));
            // ARGB32 stores colours already multiplied by alpha, so each channel is scaled here;
            // passing 1.0 yields the alpha byte itself. Adding 0.5 rounds to nearest.
            auto ch = [&](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * alpha * 255 + 0.5); };
            px[x] = (ch(1.0) << 24) | (ch(k.r) << 16) | (ch(k.g) << 8) | ch(k.b);
        }
    }
    // The pixels were written behind cairo's back, so it has to be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    // Drops any path left in the context, which would otherwise become part of the clip. The
    // circular clip then smooths the outer rim, where the pixel loop cuts off hard.
    cairo_new_path(cr);
    cairo_arc(cr, s.x, s.y, R, 0, 2 * kPi);
    cairo_clip(cr);
    cairo_set_source_surface(cr, img, ox, oy);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// Whether a direction from a head's centre lies under this cap.
struct Cap {
    // Same direction and angle as given to SphereCap, kept so that face details can be tested
    // against the headgear already drawn.
    V3 n;
    double theta;
    // Both vectors are normalised, so only the angle between them counts. The archer's hood has
    // theta 2.0, more than a half sphere: cos is about -0.42, and an eye direction scores about
    // -0.89, so the face stays open.
    bool Covers(V3 d) const { return d.Unit().Dot(n.Unit()) > std::cos(theta); }
};

// A disc in 3D (shield, buckle), seen from whichever side faces the camera.
void Disc(cairo_t* cr, Iso iso, V3 c, V3 n, double r, Rgb front, Rgb back, Rgb rim, bool boss) {
    n = n.Unit();
    V3 a = n.Cross({0, 1, 0});
    // A normal pointing straight up or down has no cross product with the up axis, so another axis
    // is used to find a direction within the disc.
    if (a.Length() < 1e-3) a = n.Cross({1, 0, 0});
    a = a.Unit();
    V3 b = n.Cross(a).Unit();
    // Picks the face colour, and which way the thickness is offset: always away from the viewer,
    // so the far ring shows only as a sliver.
    const bool facing = n.Dot(kToCamera) > 0;
    auto ring = [&](V3 centre, double rr) {
        std::vector<V2> pts;
        for (int i = 0; i < 32; ++i) {
            double t = 2 * kPi * i / 32;
            pts.push_back(iso(centre + (a * std::cos(t) + b * std::sin(t)) * rr));
        }
        return pts;
    };
    // The far face first gives the disc its thickness.
    V3 off = n * (facing ? -0.025 : 0.025);
    PathPolygon(cr, ring(c + off, r));
    FillAndOutline(cr, rim.Shade(0.8), 2.0);
    PathPolygon(cr, ring(c, r));
    FillAndOutline(cr, facing ? front : back, 2.2);
    // The rim line and the boss belong to the front, so a disc seen from behind ends here.
    if (!facing) return;
    PathPolygon(cr, ring(c, r * 0.86));
    SetColor(cr, rim);
    StrokePx(cr, 3.2);
    if (boss) {
        PathPolygon(cr, ring(c + n * 0.01, r * 0.3));
        FillAndOutline(cr, rim, 1.6);
    }
}

// --- Poses -----------------------------------------------------------------------

struct Pose {
    // Bob is in world units, lean in degrees. Hands, feet and stringAt are in the rig's local
    // frame: x to the figure's right, y up from the ground, z forward.
    double bob = 0, lean = 0;
    V3 footL{-0.085, 0, 0}, footR{0.085, 0, 0};
    V3 handL{-0.21, 0.4, 0.03}, handR{0.21, 0.4, 0.03};
    double tool = 70;  // degrees above forward of the held tool, in the body's plane
    double toolSide = 0;
    bool swoosh = false, strike = false;
    // Archers.
    bool bowRaised = false, arrowNocked = false, arrowFlying = false;
    // A y of zero means the string is at rest. Character tests exactly that, so a pulled position
    // must have a non-zero height.
    V3 stringAt{};  // where the string is pulled to (local), when drawing
};

// Idle and walk are smooth cycles over `frames`, which must not be zero. Attacks step through six
// fixed key poses chosen by frame % 6, whatever `frames` is, and need a non-negative frame.
Pose PoseFor(Role role, Action action, int frame, int frames) {
    Pose p;
    // Frame 0 gives phase 0 and frame == frames would give a full turn, so the last frame leads
    // back into the first. Frame 2 of 8 is a quarter turn.
    const double ph = 2 * kPi * frame / frames;
    const bool archer = role == Role::Archer || role == Role::TowerArcher;
    if (action == Action::Idle) {
        p.bob = 0.008 * std::sin(ph);
        p.handL.y += 0.01 * std::sin(ph + 0.6);
        p.handR.y += 0.01 * std::sin(ph + 0.6);
        // These role lines overwrite the sway set just above for the hands they place. Such hands
        // still rise and fall with the body, because Character adds the bob to them.
        if (role == Role::SwordMan) p.handR = {0.22, 0.42, 0.1}, p.tool = 75, p.handL = {-0.2, 0.48, 0.13};
        if (role == Role::Builder) p.handR = {0.22, 0.4, 0.06}, p.tool = -65;
        if (archer) p.handL = {-0.22, 0.42, 0.08};
        return p;
    }
    if (action == Action::Walk) {
        const double s = std::sin(ph), c = std::cos(ph);
        // Twice the step rate: the body is highest when the feet pass each other and lowest when
        // they are farthest apart.
        p.bob = 0.018 * std::cos(2 * ph);
        // The foot's forward position follows the sine, so it moves forward exactly while the
        // cosine is positive, and only then is it lifted. On the way back it stays at ground
        // height. The right foot does the same half a cycle later.
        p.footL = {-0.085, 0.05 * std::max(0.0, c), 0.13 * s};
        p.footR = {0.085, 0.05 * std::max(0.0, -c), -0.13 * s};
        // Each arm swings against the leg on its own side.
        p.handL = {-0.21, 0.41, -0.12 * s};
        p.handR = {0.21, 0.41, 0.12 * s};
        p.lean = 4;
        if (role == Role::SwordMan) p.handR = {0.22, 0.44, 0.1 + 0.05 * s}, p.tool = 70, p.handL = {-0.2, 0.48, 0.14};
        if (role == Role::Builder) p.handR.y += 0.02, p.tool = -40 + 20 * s;
        if (archer) p.handL = {-0.22, 0.42, 0.06 - 0.05 * s};
        return p;
    }
    // Attacks.
    switch (role) {
        case Role::SwordMan: {
            struct K {
                V3 hand;
                double tool, lean;
            };
            // Two frames of wind-up with the blade tipped back past upright, two of cutting down
            // from 25 to -38 degrees, then two of recovery. The lean swings from back to forward
            // with the cut.
            static const K keys[6] = {{{0.2, 0.86, -0.06}, 118, -4}, {{0.16, 0.98, 0.0}, 100, -6},
                                      {{0.14, 0.72, 0.26}, 25, 10},  {{0.06, 0.46, 0.28}, -38, 14},
                                      {{0.18, 0.52, 0.16}, 15, 6},   {{0.22, 0.68, 0.06}, 80, 0}};
            const K& k = keys[frame % 6];
            p.handR = k.hand;
            p.tool = k.tool;
            p.lean = k.lean;
            p.handL = {-0.18, 0.52, 0.16};
            p.footL = {-0.09, 0, 0.08};
            p.footR = {0.09, 0, -0.06};
            // Covers the two cutting frames of the table above; it must move with them if the keys
            // are reordered.
            p.swoosh = frame % 6 == 2 || frame % 6 == 3;
            break;
        }
        case Role::Builder: {
            struct K {
                V3 hand;
                double tool, lean;
            };
            // The tool goes back to 130 degrees in frame 1 and comes down to -15 in frame 3, where
            // the hand is lowest.
            static const K keys[6] = {{{0.16, 0.84, 0.08}, 105, -3}, {{0.15, 0.95, 0.02}, 130, -6},
                                      {{0.15, 0.72, 0.2}, 50, 6},    {{0.12, 0.42, 0.3}, -15, 14},
                                      {{0.13, 0.46, 0.28}, -5, 12},  {{0.15, 0.66, 0.16}, 65, 4}};
            const K& k = keys[frame % 6];
            p.handR = k.hand;
            p.tool = k.tool;
            p.lean = k.lean;
            p.handL = {-0.12, 0.42, 0.26};
            // Frame 3 is the low point of the swing, so the sparks appear there alone.
            p.strike = frame % 6 == 3;
            break;
        }
        case Role::Archer:
        case Role::TowerArcher: {
            const int f = frame % 6;
            // The bow hand rises in frames 0 and 1, holds still through 2 to 4 and lowers in 5. A
            // steady bow makes the draw read as movement of the other hand.
            static const V3 bow[6] = {{-0.1, 0.5, 0.3},  {-0.06, 0.66, 0.36}, {-0.04, 0.68, 0.38},
                                      {-0.04, 0.68, 0.38}, {-0.04, 0.68, 0.38}, {-0.1, 0.56, 0.32}};
            // Frames 2 and 3 draw the hand back from z 0.17 to 0.04; frame 4 is the release.
            static const V3 pull[6] = {{-0.02, 0.5, 0.22}, {0.0, 0.66, 0.28}, {0.04, 0.69, 0.17},
                                       {0.08, 0.72, 0.04}, {0.16, 0.76, -0.02}, {0.18, 0.52, 0.08}};
            p.handL = bow[f];
            p.handR = pull[f];
            p.bowRaised = true;
            p.arrowNocked = f <= 3;
            p.arrowFlying = f == 4;
            // Only the two drawing frames bend the string to the hand. The zero vector in the
            // others tells Character to leave it straight.
            p.stringAt = f >= 2 && f <= 3 ? pull[f] : V3{};
            p.lean = f >= 1 && f <= 4 ? 3 : 0;
            p.footL = {-0.1, 0, 0.06};
            p.footR = {0.1, 0, -0.05};
            break;
        }
    }
    return p;
}

// Direction of a held tool: `deg` above forward, tipped sideways by `side` (local).
V3 ToolDir(double deg, double side = 0) {
    // 0 degrees points forward, 90 straight up, beyond 90 back over the shoulder, and negative
    // values downward. The result is unit length, so callers can multiply it by a length.
    double a = deg * kPi / 180;
    return V3{side, std::sin(a), std::cos(a)}.Unit();
}

}  // namespace

// Builds the pose in local space, queues every part as a closure with a depth, then sorts and
// draws. Some closures refer to locals of this function, so all drawing has to finish before it
// returns.
void Character(cairo_t* cr, Iso iso, Role role, Action action, int frame, int frames, Facing facing) {
    const Look look = LookOf(role);
    const Pose pose = PoseFor(role, action, frame, frames);
    Rig rig;
    rig.iso = iso;
    rig.fwd = FacingVector(facing);
    // A quarter turn of fwd on the ground. For kBottomRight, fwd (0,0,-1) gives right (-1,0,0),
    // which is to the left on screen, as it should be for someone facing us.
    rig.right = V3{rig.fwd.z, 0, -rig.fwd.x};
    const double px = Rig::kPx;
    const bool archer = role == Role::Archer || role == Role::TowerArcher;

    const double b = pose.bob;
    const double leanRad = pose.lean * kPi / 180;
    // Upper-body points lean forward with the pose.
    auto body = [&](V3 l) {
        // Leaning pivots at hip height 0.36: points at or below it do not shift, and higher ones
        // move forward in proportion. At 14 degrees the head, 0.52 above the pivot, moves about
        // 0.126 forward.
        double above = l.y - 0.36;
        if (above > 0) l.z += above * std::sin(leanRad);
        return V3{l.x, l.y + b, l.z};
    };
    const V3 hipL = body({-0.085, 0.36, 0}), hipR = body({0.085, 0.36, 0});
    const V3 shoulderL = body({-0.17, 0.63, 0}), shoulderR = body({0.17, 0.63, 0});
    const V3 head = body({0, 0.88, 0.01});
    const double headR = role == Role::Builder ? 0.19 : 0.185;
    // Hands go through the same transform as the shoulders, so arms and held things follow the bob
    // and lean. Feet do not, which keeps them on the ground.
    const V3 handL = body(pose.handL), handR = body(pose.handR);

    std::vector<Prim> prims;
    auto add = [&](double depth, std::function<void()> f) { prims.push_back({depth, std::move(f)}); };

    // Legs and boots.
    for (int side = 0; side < 2; ++side) {
        V3 hip = side ? hipR : hipL, foot = side ? pose.footR : pose.footL;
        // This closure and those of the other loops copy their locals, because the loop variables
        // are gone by the time the parts are drawn.
        V3 ankle = foot + V3{0, 0.06, 0};
        add(rig.Depth((hip + ankle) * 0.5) + 0.02, [=, &rig] {
            Capsule(cr, rig.S(hip), rig.S(ankle), 0.062 * px, look.legs);
        });
        add(rig.Depth(ankle + V3{0, 0, 0.04}) - 0.01, [=, &rig] {
            Capsule(cr, rig.S(ankle + V3{0, -0.01, -0.01}), rig.S(ankle + V3{0, -0.02, 0.07}), 0.058 * px, look.boots);
        });
    }
    // Tunic skirt and body.
    add(rig.Depth(body({0, 0.42, 0})), [&] {
        Painter painter(cr, iso);
        V3 base = rig.W(body({0, 0.3, 0}));
        painter.Frustum(base, 0.165, 0.15, 0.17, look.shirt.Shade(0.9), look.shirt);
    });
    add(rig.Depth(body({0, 0.54, 0})) - 0.005, [&] {
        V2 a = rig.S(body({0, 0.46, 0})), c = rig.S(body({0, 0.62, 0}));
        Capsule(cr, a, c, 0.155 * px, look.shirt);
        // Belt round the front, with a buckle when it faces us.
        V2 m = rig.S(body({0, 0.44, 0}));
        // The scale turns a unit arc into an ellipse half as high as it is wide. It is undone
        // before stroking so that the line keeps an even width; the path itself survives the
        // restore.
        cairo_save(cr);
        cairo_translate(cr, m.x, m.y);
        cairo_scale(cr, 0.158 * px, 0.158 * px * 0.5);
        cairo_arc(cr, 0, 0, 1, 0.05, kPi - 0.05);
        cairo_restore(cr);
        SetColor(cr, look.belt);
        StrokePx(cr, 5);
        V3 buckle = body({0, 0.44, 0.16});
        // The buckle is painted flat on top of the body, so it must be skipped once the front
        // turns away.
        if (rig.W(V3{0, 0, 1}).Dot(kToCamera) > 0.1) {
            V2 s = rig.S(buckle);
            cairo_rectangle(cr, s.x - 3.5, s.y - 3, 7, 6);
            FillAndOutline(cr, look.trim, 1.2);
        }
        // kRight looks straight along the screen, so its product with the camera direction is
        // about zero and the apron is left out in profile.
        if (role == Role::Builder && rig.fwd.Dot(kToCamera) > 0.05) {
            // A leather apron with a pocket.
            V2 l = rig.S(body({-0.1, 0.3, 0.15})), r = rig.S(body({0.1, 0.3, 0.15}));
            V2 tl = rig.S(body({-0.08, 0.56, 0.15})), tr = rig.S(body({0.08, 0.56, 0.15}));
            cairo_move_to(cr, tl.x, tl.y);
            cairo_line_to(cr, tr.x, tr.y);
            cairo_line_to(cr, r.x, r.y);
            cairo_line_to(cr, l.x, l.y);
            cairo_close_path(cr);
            FillAndOutline(cr, Rgb::Hex(0x8f5e36), 1.6);
        }
        if (role == Role::SwordMan) {
            // A gold trim down the front of the tunic.
            V2 t = rig.S(body({0, 0.62, 0.155})), u = rig.S(body({0, 0.32, 0.165}));
            if (rig.fwd.Dot(kToCamera) > 0.05) {
                cairo_move_to(cr, t.x, t.y);
                cairo_line_to(cr, u.x, u.y);
                SetColor(cr, look.trim);
                StrokePx(cr, 3);
            }
        }
    });
    // A quiver on an archer's back.
    if (archer) {
        // Placed behind the back at negative z. Depth sorting alone puts it behind the body when
        // the archer faces us and over it when he faces away.
        V3 q0 = body({0.06, 0.46, -0.17}), q1 = body({-0.05, 0.8, -0.2});
        add(rig.Depth((q0 + q1) * 0.5), [=, &rig] {
            Capsule(cr, rig.S(q0), rig.S(q1), 0.055 * px, Rgb::Hex(0x7a4e2c));
            for (int i = -1; i <= 1; ++i) {
                V3 tip = q1 + V3{i * 0.03, 0.08, 0};
                V2 s0 = rig.S(q1), s1 = rig.S(tip);
                cairo_move_to(cr, s0.x, s0.y);
                cairo_line_to(cr, s1.x, s1.y);
                SetColor(cr, Rgb::Hex(0xeeeeee));
                StrokePx(cr, 4);
                cairo_arc(cr, s1.x, s1.y, 2.5, 0, 2 * kPi);
                SetColor(cr, pal::kBanner);
                cairo_fill(cr);
            }
        });
    }
    // Arms: shoulder to elbow to hand, the elbow a little out and down.
    for (int side = 0; side < 2; ++side) {
        V3 sh = side ? shoulderR : shoulderL, hand = side ? handR : handL;
        // For the default left arm the midpoint (-0.19, 0.515, 0.015) becomes an elbow at (-0.23,
        // 0.485, 0.015).
        V3 mid = (sh + hand) * 0.5 + V3{side ? 0.04 : -0.04, -0.03, 0};
        add(rig.Depth(mid) - 0.04, [=, &rig] {
            // The whole arm is one part, so sorting cannot separate its pieces: forearm over upper
            // arm, hand on top.
            Capsule(cr, rig.S(sh), rig.S(mid), 0.052 * px, look.sleeves);
            Capsule(cr, rig.S(mid), rig.S(hand), 0.048 * px, look.sleeves);
            Ball(cr, rig.S(hand), 0.052 * px, look.skin);
        });
    }
    // The head: skin, hair or headgear, then the face where nothing covers it.
    add(rig.Depth(head) - 0.1, [&] {
        const V3 c = rig.W(head), f = rig.fwd, up{0, 1, 0};
        Ball(cr, iso(c), headR * px, look.skin);
        // Filled by each cap drawn below and read afterwards, so the face has to come after the
        // headgear.
        std::vector<Cap> covering;
        // A scale above 1 lifts the cap off the skin. Only the direction and angle are recorded,
        // since covering does not depend on that lift. Later caps paint over earlier ones.
        auto cap = [&](double scale, V3 n, double theta, Rgb color) {
            SphereCap(cr, iso, c, headR * scale, n, theta, color);
            covering.push_back({n, theta});
        };
        switch (role) {
            case Role::Builder: {
                cap(1.01, f * -1.0 + up * 0.2, 1.3, Rgb::Hex(0x6b4326));
                cap(1.04, up - f * 0.15, 1.05, look.hat);
                cap(1.0, f - up * 1.3, 0.36, Rgb::Hex(0x9a5a2e));
                break;
            }
            case Role::SwordMan: {
                // A steel cap with a nose guard and a red crest.
                cap(1.07, up - f * 0.2, 1.2, look.hat);
                // The guard is a flat line that nothing would hide, so it is drawn only while the
                // face is toward us.
                if (f.Dot(kToCamera) > 0.0) {
                    V2 a = iso(c + (f + up * 0.55).Unit() * headR * 1.07), d = iso(c + (f - up * 0.1).Unit() * headR * 1.09);
                    cairo_move_to(cr, a.x, a.y);
                    cairo_line_to(cr, d.x, d.y);
                    SetColor(cr, look.hat.Shade(0.55));
                    StrokePx(cr, 5);
                    SetColor(cr, look.hat);
                    StrokePx(cr, 3);
                }
                // The crest runs from the front of the cap to the back; both curve controls sit at
                // one point above the top, which pulls it into an arch.
                V3 crest0 = c + (up + f * 0.5).Unit() * headR, crest1 = c + (up - f * 0.9).Unit() * headR * 1.05;
                V2 s0 = iso(crest0), s1 = iso(c + up * (headR * 1.45)), s2 = iso(crest1);
                // A wide dark stroke under a narrower bright one leaves a dark border of 1.5 px on
                // each side.
                for (auto [w, color] : {std::pair{9.0, pal::kBanner.Shade(0.55)}, {6.0, pal::kBanner}}) {
                    cairo_move_to(cr, s0.x, s0.y);
                    cairo_curve_to(cr, s1.x, s1.y, s1.x, s1.y, s2.x, s2.y);
                    SetColor(cr, color);
                    StrokePx(cr, w);
                }
                break;
            }
            case Role::Archer: {
                // A hood over everything but the face, its point hanging behind.
                V3 tip = c - f * (headR * 1.35) + up * (headR * 0.45);
                V2 st = iso(tip), l = iso(c + rig.right * (headR * 0.6) - f * (headR * 0.3)),
                   r = iso(c - rig.right * (headR * 0.6) - f * (headR * 0.3));
                // The hanging point is drawn first so that the hood's cap overlaps its base and
                // hides the join.
                cairo_move_to(cr, st.x, st.y);
                cairo_line_to(cr, l.x, l.y);
                cairo_line_to(cr, r.x, r.y);
                cairo_close_path(cr);
                FillAndOutline(cr, look.hat.Shade(0.9), 2);
                cap(1.06, f * -1.0 + up * 0.3, 2.0, look.hat);
                break;
            }
            case Role::TowerArcher: {
                // Hair under a leather cap with a feather.
                cap(1.01, f * -1.0 + up * 0.1, 1.25, Rgb::Hex(0x5a3a22));
                cap(1.05, up - f * 0.1, 1.0, look.hat);
                V3 q0 = c + (up * 0.8 + rig.right).Unit() * headR, q1 = q0 + up * 0.14 - f * 0.12 + rig.right * 0.04;
                V2 s0 = iso(q0), s1 = iso(q1);
                cairo_move_to(cr, s0.x, s0.y);
                cairo_line_to(cr, s1.x, s1.y);
                SetColor(cr, Rgb::Hex(0xf4f0e0));
                StrokePx(cr, 5);
                break;
            }
        }
        auto covered = [&](V3 d) {
            for (const Cap& k : covering)
                if (k.Covers(d)) return true;
            return false;
        };
        // Eyes and rosy cheeks on the side that faces us.
        for (int side = -1; side <= 1; side += 2) {
            // The eyes sit about 23 degrees to either side of straight ahead.
            V3 n = (f * 0.9 + rig.right * (0.38 * side) - up * 0.02).Unit();
            // The margin of 0.12 also drops an eye that would sit right at the rim. Skipping it
            // skips its cheek too. Facing kRight, only the figure's right eye passes.
            if (n.Dot(kToCamera) < 0.12 || covered(n)) continue;
            V2 e = iso(c + n * headR);
            EllipsePath(cr, e, 2.3, 3.2);
            SetColor(cr, Rgb::Hex(0x2b1d16));
            cairo_fill(cr);
            cairo_arc(cr, e.x - 0.8, e.y - 1.2, 0.9, 0, 2 * kPi);
            SetColor(cr, Rgb{1, 1, 1});
            cairo_fill(cr);
            V3 cn = (f * 0.8 + rig.right * (0.55 * side) - up * 0.3).Unit();
            if (cn.Dot(kToCamera) > 0.15 && !covered(cn)) {
                V2 k = iso(c + cn * headR * 0.97);
                EllipsePath(cr, k, 3.2, 2);
                SetColor(cr, Rgb::Hex(0xf08a7a), 0.55);
                cairo_fill(cr);
            }
        }
    });

    // Held things.
    if (role == Role::SwordMan) {
        const V3 d = ToolDir(pose.tool, 0.1);
        const V3 hilt = handR, tip = handR + d * 0.42;
        // The bias is larger than the arm's 0.04, so at equal depth the sword is drawn over the
        // hand holding it.
        add(rig.Depth((hilt + tip) * 0.5) - 0.06, [=, &rig] {
            V2 a = rig.S(hilt + d * 0.04), t = rig.S(tip);
            V2 dir = t - a;
            // A blade pointing along the view projects to almost no length; the floor keeps the
            // division below valid.
            double len = std::max(1e-6, std::hypot(dir.x, dir.y));
            V2 n{-dir.y / len, dir.x / len};
            cairo_move_to(cr, a.x + n.x * 3.2, a.y + n.y * 3.2);
            cairo_line_to(cr, t.x, t.y);
            cairo_line_to(cr, a.x - n.x * 3.2, a.y - n.y * 3.2);
            cairo_close_path(cr);
            FillAndOutline(cr, pal::kSteel, 1.8);
            cairo_move_to(cr, a.x + n.x * 1, a.y + n.y * 1);
            cairo_line_to(cr, t.x, t.y);
            SetColor(cr, Rgb{1, 1, 1}, 0.7);
            StrokePx(cr, 1.2);
            V3 guardA = hilt + d * 0.04 + V3{0.07, 0, 0}, guardB = hilt + d * 0.04 - V3{0.07, 0, 0};
            Capsule(cr, rig.S(guardA), rig.S(guardB), 2.2, pal::kGoldDark);
            Ball(cr, rig.S(hilt - d * 0.05), 3, pal::kGold);
            if (pose.swoosh) {
                V2 c = rig.S(body({0.1, 0.7, 0.1}));
                cairo_new_sub_path(cr);
                double a0 = std::atan2(t.y - c.y, t.x - c.x);
                // The arc is centred near the chest with the radius reaching the blade's tip,
                // spanning from 1.4 to 0.1 radians off the tip's angle.
                cairo_arc_negative(cr, c.x, c.y, std::hypot(t.x - c.x, t.y - c.y), a0 + 1.4, a0 + 0.1);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
                StrokePx(cr, 5);
            }
        });
        // The round shield on the left arm.
        const V3 sc = body({-0.22, 0.5, 0.12});
        // Disc works in world space, so both the normal and the centre are turned by the rig
        // first.
        const V3 snWorld = rig.W({-0.5, 0.1, 0.85}).Unit();  // facing forward and a little out
        add(rig.Depth(sc) - 0.08, [=, &rig] {
            Disc(cr, iso, rig.W(sc), snWorld, 0.16, Rgb::Hex(0xc9402e), pal::kWood, pal::kBannerGold, true);
        });
    }
    if (role == Role::Builder) {
        const V3 d = ToolDir(pose.tool);
        const V3 grip = handR, end = handR + d * 0.3;
        // The head across the handle, in the swing's plane.
        const V3 across = V3{0, d.z, -d.y};  // local, perpendicular to d in the up/forward plane
        add(rig.Depth((grip + end) * 0.5) - 0.06, [=, &rig] {
            Capsule(cr, rig.S(grip - d * 0.05), rig.S(end), 0.022 * px, pal::kWood);
            Capsule(cr, rig.S(end - across * 0.07), rig.S(end + across * 0.08), 0.05 * px, pal::kIron);
            if (pose.strike) {
                V2 s = rig.S(end + across * 0.1 + V3{0, -0.05, 0});
                for (int i = 0; i < 6; ++i) {
                    // Six rays from -162 to -18 degrees in steps of 28.8. Negative angles point up
                    // on screen, so the sparks fan out above the blow.
                    double a = -kPi * 0.9 + i * kPi * 0.16;
                    cairo_move_to(cr, s.x + 5 * std::cos(a), s.y + 5 * std::sin(a));
                    cairo_line_to(cr, s.x + 13 * std::cos(a), s.y + 13 * std::sin(a));
                }
                SetColor(cr, Rgb::Hex(0xffe27a));
                StrokePx(cr, 2.5);
            }
        });
    }
    if (archer) {
        // The bow in the left hand: limbs in the up/forward plane, string toward the archer.
        const V3 grip = handL;
        const V3 up{0, 1, 0};
        const V3 fw = pose.bowRaised ? V3{0.05, 0, 1} : V3{0, 0, 1};
        // The limb tips sit 0.3 above and below the grip and 0.1 back toward the archer, while the
        // curve controls below bulge forward.
        const V3 t1 = grip + up * 0.3 - fw * 0.1, t2 = grip - up * 0.3 - fw * 0.1;
        const V3 c1 = grip + up * 0.22 + fw * 0.06, c2 = grip - up * 0.22 + fw * 0.06;
        // The pulled point passes through body() just as the right hand did, so the string meets
        // the fingers under any bob or lean. At rest the nock is halfway between the tips, which
        // makes the string straight.
        const V3 nock = pose.stringAt.y != 0 ? body(pose.stringAt) : (t1 + t2) * 0.5;
        add(rig.Depth(grip) - 0.07, [=, &rig] {
            V2 a = rig.S(t1), b2 = rig.S(c1), g = rig.S(grip), b3 = rig.S(c2), e = rig.S(t2), n = rig.S(nock);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, n.x, n.y);
            cairo_line_to(cr, e.x, e.y);
            SetColor(cr, Rgb::Hex(0xf4f0e0), 0.9);
            StrokePx(cr, 1.4);
            // The wide pass is the dark outline, the narrow one the wood. The path is rebuilt for
            // each pass.
            for (double w : {6.5, 4.0}) {
                cairo_move_to(cr, a.x, a.y);
                cairo_curve_to(cr, b2.x, b2.y, b2.x, b2.y, g.x, g.y);
                cairo_curve_to(cr, b3.x, b3.y, b3.x, b3.y, e.x, e.y);
                SetColor(cr, w > 5 ? Rgb::Hex(0x5a3418) : Rgb::Hex(0xb07a40));
                StrokePx(cr, w);
            }
            if (pose.arrowNocked) {
                // With the string at rest this is the same point as the nock, 0.1 behind the grip,
                // so the arrow starts on the string either way.
                V3 from = pose.stringAt.y != 0 ? nock : grip - fw * 0.1;
                V3 to = from + V3{0, 0.0, 1} * 0.48;
                if (!pose.bowRaised || pose.stringAt.y == 0) to = from + V3{0.0, 0.0, 0.44};
                V2 s0 = rig.S(from), s1 = rig.S(to);
                cairo_move_to(cr, s0.x, s0.y);
                cairo_line_to(cr, s1.x, s1.y);
                SetColor(cr, Rgb::Hex(0x6b4326));
                StrokePx(cr, 2.4);
                cairo_arc(cr, s1.x, s1.y, 2.4, 0, 2 * kPi);
                SetColor(cr, pal::kIron);
                cairo_fill(cr);
            }
            if (pose.arrowFlying) {
                // A pale streak ahead of the grip stands for the arrow just released.
                V2 s0 = rig.S(grip + V3{0, 0.02, 0.12}), s1 = rig.S(grip + V3{0, 0.02, 0.36});
                cairo_move_to(cr, s0.x, s0.y);
                cairo_line_to(cr, s1.x, s1.y);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
                StrokePx(cr, 3);
            }
        });
    }

    // Farthest first, so nearer parts paint over them. Stability matters for parts of equal depth:
    // they keep the order in which they were added, so the picture does not vary.
    std::stable_sort(prims.begin(), prims.end(), [](const Prim& a, const Prim& b) { return a.depth > b.depth; });
    for (const Prim& p : prims) p.draw();
}

void CharacterShadow(cairo_t* cr, Iso iso) {
    // Drawn separately from Character, so a caller has to paint it first for the figure to stand
    // on top. The ellipse is centred on the projection's origin, the point between the figure's
    // feet.
    ShadowMask mask(128, 64);
    mask.AddEllipse({iso.ox, iso.oy}, 24, 11);
    mask.Paint(cr, 0.42, 3);
}

// The second argument is ignored, so the result is the same for any value of it.
void Tombstone(Painter& p, int) {
    p.GroundEllipse({0, 0, 0}, 0.26, pal::kDirtDark);
    p.Rock({0.05, 0, 0.05}, 0.2, 0.08, 7, 0.3, pal::kDirt);
    p.Rod({0.05, 0.02, 0.05}, {0.05, 0.5, 0.05}, 0.03, pal::kWood);
    // The crossbar runs 0.15 either way from z 0.05, which centres it on the post.
    p.Rod({0.05, 0.36, -0.1}, {0.05, 0.36, 0.2}, 0.028, pal::kWood);
    p.Sphere({-0.18, 0.06, -0.12}, 0.07, pal::kSteel);
}

}  // namespace art
