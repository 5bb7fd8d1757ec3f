// resources/path.h: a path: control points, the polyline computed from them, and queries by arc length.
#pragma once

#include <cstdint>

struct ChunkView;

// Speed is a factor in percent of the follower's own path speed.
struct PathPoint {
    float x, y, speed;
};
// distance: the polyline's length from its first point up to this one.
struct PathPolylinePoint {
    float x, y, speed, distance;
};

constexpr int32_t kPathKindStraight = 0, kPathKindSmooth = 1;
constexpr int32_t kPathMaxPrecision = 8;

// Main thread only. Invariant: after every change of points, kind, closedness or precision the
// polyline, length and time match them. Points and polyline are memory-manager blocks, "Path_Class".
class CPath {
public:
    CPath();
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Fills the path from its PATH entry at a container offset; false when the entry or its points
    // lie outside the container (the path is then left empty). Precision is held to 0 .. 8.
    bool LoadFromChunk(const ChunkView& view, uint32_t entry);
    void Assign(const CPath& source);
    // Frees points and polyline; kind, closedness and precision stay.
    void Clear();

    // The point at the fraction t (0 .. 1) of the length; (0, 0, 100) for an empty polyline.
    PathPoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }
    // {0, 0, 1} outside 0 .. count-1.
    PathPoint GetPoint(int32_t index) const;
    float GetLength() const { return length_; }
    float GetTime() const { return time_; }
    int32_t GetNumber() const { return count_; }
    int32_t GetKind() const { return kind_; }
    bool GetClosed() const { return closed_; }
    int32_t GetPrecision() const { return precision_; }
    int32_t GetPolylineCount() const { return polylineCount_; }
    // Valid until the next change; null when the polyline is empty.
    const PathPolylinePoint* GetPolyline() const { return polylineCount_ > 0 ? polyline_ : nullptr; }

    // Any kind but 1 (negative ones included) is straight.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Held to 0 .. 8.
    void SetPrecision(int32_t precision);

    // Edits with an index out of range do nothing.
    void InsertPoint(int32_t index, float x, float y, float speed);
    int32_t AddPoint(float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    // Copies the source's points after this path's own; the source may be this path.
    void Append(const CPath* source);

    void Reverse();
    void Shift(float dx, float dy);
    // The centre of the points' bounding box; (0, 0) without points.
    void GetCentre(float* cx, float* cy) const;
    void Mirror();
    void Flip();
    // Degrees, about the centre; positive turns counter-clockwise on a y-down screen.
    void Rotate(float angle);
    void Rescale(float sx, float sy);

    // A line strip along the path in the draw colour at the draw depth. Absolute: at the path's own
    // coordinates plus (x, y); otherwise with the path's start at (x, y).
    void Draw(float x, float y, bool absolute) const;

private:
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int32_t depth, PathPoint start, PathPoint control, PathPoint end);
    void AddPolylinePoint(const PathPoint& p);
    void ComputeLengthAndTime();
    void ReservePoints(int32_t capacity);
    void ShiftPoints(float dx, float dy);

    int32_t pointCapacity_ = 0;
    PathPoint* points_ = nullptr;
    int32_t polylineCapacity_ = 0;
    PathPolylinePoint* polyline_ = nullptr;
    int32_t count_ = 0;
    int32_t kind_ = kPathKindStraight;
    bool closed_ = true;
    int32_t precision_ = 4;
    int32_t polylineCount_ = 0;
    float length_ = 0.0f;
    float time_ = 0.0f;
};
