// physics/physics_fixture.h: CPhysicsFixture, a script's fixture definition (shape, material, body settings) and the registry that keeps it by id.
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_fixture.h>
#include <box2d/b2_math.h>

class CInstance;

enum class FixtureShape : uint8_t { None, Circle, Box, Polygon, Edge, Chain };

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Lengths in metres.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape();
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetChainShape(bool loop);
    // Polygon: at most 8 points, each new one checked for convexity; chain: any number; other
    // shapes take none.
    bool AddPoint(float x, float y);
    // Turns the collected points into the shape at binding; false when they cannot make one (the
    // error is reported).
    bool BuildShape(CInstance* instance);
    const b2Shape* Shape() const { return def.shape; }

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    bool kinematic = false;
    bool chainLoop = false;
    int32_t id;
    FixtureShape shapeKind = FixtureShape::None;
    std::vector<b2Vec2> points;  // metres; polygons, edges and chains collect them
    b2FixtureDef def;            // def.shape is owned

private:
    void DeleteShape();
    bool Convex() const;
};

// The definitions' table, an engine-global row: made empty at start-up; at exit every definition
// left is deleted and the table freed.
void PhysicsFixture_CreateTable();
void PhysicsFixture_FreeTable();
bool PhysicsFixture_TableExists();
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Every definition left (end of the run, tests).
void PhysicsFixture_DeleteAll();
