// physics/physics_fixture.cpp: fixture definitions: shapes, collected points with the convexity check, and the registry by id.
#include "physics/physics_fixture.h"

#include <map>

#include <box2d/box2d.h>

#include "core/error_report.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object_names.h"

namespace {

// Keeps fixture definitions by id and prepares their shapes for binding to bodies. A definition is
// created with default material, given one shape by a Set call, and later bound. Circles, boxes
// and edges are complete as soon as they are set. Polygons and chains start empty, gather vertices
// through AddPoint, and get their library geometry only in BuildShape. The registry owns the
// definitions and each definition owns its shape, so deleting an entry frees both.
constexpr int32_t kPolygonPointCapacity = 8;
// Slightly negative so that rounding does not reject points on one line: a cross product of 0
// passes, while -0.001 is refused.
constexpr float kConcaveTolerance = -0.00001f;

using FixtureMap = std::map<int32_t, CPhysicsFixture*>;
// Made by its engine-global row; a definition made before that (a program without the runner's
// start-up) makes it then.
FixtureMap* Registry = nullptr;
// Raised before use, so the first id is 1. Emptying the table does not reset it, so a stale id
// cannot find a newer definition.
int32_t LastFixtureId = 0;

}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t idIn) : id(idIn) {
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.density = 0.0f;
    def.isSensor = false;
    def.filter.categoryBits = 1;
    // All 16 category bits are accepted; with group 0, category and mask alone decide what
    // collides.
    def.filter.maskBits = 0xffff;
    def.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() { DeleteShape(); }

// Returns the definition to the None state. Every Set call runs this first and assigns shapeKind
// afterwards, since the kind is reset here.
void CPhysicsFixture::DeleteShape() {
    delete def.shape;
    def.shape = nullptr;
    shapeKind = FixtureShape::None;
    points.clear();
    points.shrink_to_fit();
}

void CPhysicsFixture::SetCircleShape(float radius) {
    DeleteShape();
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    def.shape = circle;
    shapeKind = FixtureShape::Circle;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DeleteShape();
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    def.shape = box;
    shapeKind = FixtureShape::Box;
}

void CPhysicsFixture::SetPolygonShape() {
    DeleteShape();
    def.shape = new b2PolygonShape();
    shapeKind = FixtureShape::Polygon;
    points.reserve(kPolygonPointCapacity);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DeleteShape();
    auto* edge = new b2EdgeShape();
    // Two-sided, so bodies collide with the edge from either side.
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    def.shape = edge;
    shapeKind = FixtureShape::Edge;
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

void CPhysicsFixture::SetChainShape(bool loop) {
    DeleteShape();
    chainLoop = loop;
    def.shape = new b2ChainShape();
    shapeKind = FixtureShape::Chain;
}

// Takes each edge in turn and requires all other points to lie on its positive side. For (0,0),
// (1,0), (1,1) the first edge gives c = 1 and passes; for (0,0), (1,1), (1,0) it gives -1 and
// fails.
bool CPhysicsFixture::Convex() const {
    const size_t n = points.size();
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 p = points[i];
        const b2Vec2 e = points[(i + 1) % n] - p;
        for (size_t j = 0; j < n; ++j) {
            // The edge's own two ends would only give zero.
            if (j == i || j == (i + 1) % n) continue;
            const float c = (points[j].y - p.y) * e.x - (points[j].x - p.x) * e.y;
            if (c <= kConcaveTolerance) {
                Error_Fatal("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (shapeKind == FixtureShape::Polygon) {
        if (int32_t(points.size()) >= kPolygonPointCapacity) return false;
        points.push_back(b2Vec2(x, y));
        return Convex();
    }
    if (shapeKind == FixtureShape::Chain) {
        points.push_back(b2Vec2(x, y));
        return true;
    }
    return false;
}

// Kinds other than polygon and chain return true untouched, even None, whose Shape() is null.
bool CPhysicsFixture::BuildShape(CInstance* instance) {
    const char* name = Object_GetName(instance->object_index);
    if (shapeKind == FixtureShape::Polygon) {
        // Fewer than three points (or a degenerate hull) never reach the library.
        if (points.size() <= 2) {
            Error_Fatal("Too few vertices in polygon shape fixture for %s", name);
            return false;
        }
        static_cast<b2PolygonShape*>(const_cast<b2Shape*>(def.shape))->Set(points.data(), int32(points.size()));
        return true;
    }
    if (shapeKind == FixtureShape::Chain) {
        auto* chain = static_cast<b2ChainShape*>(const_cast<b2Shape*>(def.shape));
        // The library asserts that a chain is empty before it is created, so clearing allows a
        // definition to be built again.
        chain->Clear();
        const size_t needed = chainLoop ? 3 : 2;
        // The library refuses (by assertion) chains whose neighbouring points nearly coincide.
        bool spaced = true;
        for (size_t i = 1; i < points.size(); ++i) {
            spaced &= b2DistanceSquared(points[i - 1], points[i]) > b2_linearSlop * b2_linearSlop;
        }
        Physics_Assert(spaced, L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
        // An empty list counts as spaced, so the count test is what keeps front() and back() off
        // an empty vector.
        if (points.size() < needed || !spaced) {
            Error_Fatal("No fixture shape data present for %s\n", name);
            return false;
        }
        if (chainLoop) {
            chain->CreateLoop(points.data(), int32(points.size()));
        } else {
            chain->CreateChain(points.data(), int32(points.size()), points.front(), points.back());
        }
    }
    return true;
}

void PhysicsFixture_CreateTable() {
    if (!Registry) Registry = new FixtureMap();
}

void PhysicsFixture_FreeTable() {
    // The map holds plain pointers, so the definitions must be deleted before it.
    PhysicsFixture_DeleteAll();
    delete Registry;
    Registry = nullptr;
}

bool PhysicsFixture_TableExists() { return Registry != nullptr; }

CPhysicsFixture* PhysicsFixture_Create() {
    PhysicsFixture_CreateTable();
    auto* fixture = new CPhysicsFixture(++LastFixtureId);
    (*Registry)[fixture->id] = fixture;
    return fixture;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
    if (!Registry) return nullptr;
    const auto it = Registry->find(id);
    return it == Registry->end() ? nullptr : it->second;
}

bool PhysicsFixture_Delete(int32_t id) {
    if (!Registry) return false;
    const auto it = Registry->find(id);
    if (it == Registry->end()) return false;
    delete it->second;
    Registry->erase(it);
    return true;
}

void PhysicsFixture_DeleteAll() {
    if (!Registry) return;
    for (auto& entry : *Registry) delete entry.second;
    Registry->clear();
}
