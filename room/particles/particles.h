// room/particles/particles.h: the particle engine: the tables of particle types and systems, their emitters,
// one step of a system, its drawing and the systems' places on layers or among the instances' depths.
// Main thread only. Every operation that takes an index does nothing, or returns its failure value,
// when the index is outside its table or the slot is empty.
#pragma once

#include <cstdint>

constexpr int32_t kParticleShapeCount = 14;
constexpr float kParticleNoDepth = -1e9f;
// One step visits the particles its own spawns made, and theirs, down to this many generations; the
// particles of the generation after wait for the next step, so spawns that never end still finish it.
constexpr int32_t kParticleSpawnGenerations = 64;

struct ParticleType {
    int32_t sprite;
    bool animate, stretch, randomFrame;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float xScale, yScale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    bool orientationRelative;
    int32_t colourKind;  // 0 one colour, 1 two, 2 three, 3 rgb ranges, 4 hsv ranges, 5 random mix
    uint32_t colour[6];
    float alpha1, alpha2, alpha3;
    bool additive;
};

// Records are kept by value, oldest first; removing dead ones copies the live ones down.
struct Particle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float xPrevious, yPrevious;
    float speed, direction, angle;
    uint32_t colour;
    float alpha, size;
    int32_t startFrame;
    int32_t phase;  // 0 .. 99999
};

constexpr int32_t kEmitterLinear = 0, kEmitterGaussian = 1, kEmitterInvGaussian = 2;
constexpr int32_t kEmitterRectangle = 0, kEmitterEllipse = 1, kEmitterDiamond = 2, kEmitterLine = 3;

struct ParticleEmitter {
    bool inUse;
    int32_t streamNumber;
    float xmin, xmax, ymin, ymax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct ParticleSystem {
    int32_t capacity = 0;
    Particle* particles = nullptr;
    int32_t count = 0;
    int32_t emitterCount = 0;  // the emitter table's capacity and count are one
    ParticleEmitter* emitters = nullptr;
    bool oldToNew = true;
    float depth = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool autoUpdate = true, autoDraw = true;
    int32_t elementId = -1;
    int32_t layerId = -1;
    bool destroyAtRoomEnd = false;
};

// ---- Types ------------------------------------------------------------------------------------------
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
ParticleType* ParticleType_Get(int32_t type);
// Defaults; the additive flag and the last three colour parameters stay.
void ParticleType_Reset(int32_t type);
// Frees every type; the effects make theirs again on their next use.
void ParticleType_FreeAll();
void ParticleType_SetShape(int32_t type, int32_t shape);
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t type, float xScale, float yScale);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType);
void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
void ParticleType_SetColour1(int32_t type, uint32_t colour);
void ParticleType_SetColour2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_SetColour3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_SetColourMix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin, int32_t vmax);
void ParticleType_SetAlpha1(int32_t type, float a);
void ParticleType_SetAlpha2(int32_t type, float a, float b);
void ParticleType_SetAlpha3(int32_t type, float a, float b, float c);
void ParticleType_SetBlend(int32_t type, bool additive);

// ---- Systems ----------------------------------------------------------------------------------------
// Layer -1: none. Returns the index, or -1 when a given layer is not in the target room.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
ParticleSystem* ParticleSystem_Get(int32_t system);
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_SetDepth(int32_t system, float depth);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
void ParticleSystem_SetAutoUpdate(int32_t system, bool on);
void ParticleSystem_SetAutoDraw(int32_t system, bool on);
void ParticleSystem_SetLayer(int32_t system, int32_t layer);
int32_t ParticleSystem_GetLayer(int32_t system);
void ParticleSystem_Update(int32_t system);
void ParticleSystem_Draw(int32_t system);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t count);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_Count(int32_t system);
void ParticleSystem_UpdateAll();
void ParticleSystem_DrawElement(int32_t system);
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();

// ---- Emitters ---------------------------------------------------------------------------------------
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// ---- Start-up and shutdown --------------------------------------------------------------------------
void Particle_CreateTextures();
// After the game data is read: its images named like the shapes ("pt_shape_disk" ...) replace them.
void Particle_FindEmbeddedShapes();
void Particle_ClearAll();
void Particle_Shutdown();

// The step's pieces, for the tests.
float Particle_RandomInRange(float min, float max, int32_t distribution);
void Particle_Init(Particle* particle, float x, float y, int32_t type);
void Particle_UpdateColour(Particle* particle, const ParticleType& type);
// Direction in [0, 360) and speed of a vector in screen space (y down).
void Particle_VectorToDirection(Particle* particle, float vx, float vy);
