// The catalogue of operations: one entry per diagnostic and per repair, with everything the
// command, its report, its JSON, `mark`, `clean`, the reliability tests and the fuzzer need to
// know of it. None of them keeps a list of its own: each walks this table.
//
// Adding an operation is one entry here plus its implementation and its tests. A query entry
// says how to run the query and what its array holds; when it has a JSON key it is a row of
// the report. A repair entry names the step of `clean` that runs it and the query whose answer
// it takes.
#ifndef VEXCLD_TOOLS_CORE_OPERATION_CATALOGUE_H
#define VEXCLD_TOOLS_CORE_OPERATION_CATALOGUE_H

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <VexCldMeshCleaner>

namespace vexcld::command {

// What the ids of an answer name.
enum class VexCldIdKind : std::uint8_t {
  kNone,      // the answer holds no ids (a length, a count)
  kTriangle,
  kVertex,
  kMeshOwn,   // a list in the mesh's own encoding, passed through
};

// How a class picks the triangles it colours in `mark`.
enum class VexCldMarkBy : std::uint8_t {
  kNothing,      // not a class of `mark`
  kTriangleIds,  // the id fields of the records are triangles
  kEdges,        // vertex-id pairs: every triangle with one of those edges
  kVertices,     // vertex ids: every triangle that uses one
};

// The limit a query takes from the settings, which its meaning and its JSON echo name.
enum class VexCldLimit : std::uint8_t {
  kNone,
  kAngle,   // the small-angle limit, degrees: {angle} in the meaning
  kLength,  // the long-edge limit: {length} in the meaning
};

// What the report shows of a query.
enum class VexCldReportValue : std::uint8_t {
  kCount,   // one count
  kLayers,  // the number of layers and the triangles of one layer
  kLength,  // a length
  kFlag,    // yes or no (count 1 or 0): a figure of the shape
  kBounds,  // the shape's bounding box
  kVolume,  // the shape's signed volume, when it is watertight
};

// The layout of the array a query hands back.
struct VexCldRecordLayout {
  bool array = true;           // false: the query hands back a value and leaves the array alone
  int ints = 1;                // ints per record; 0: zone records [0, 0, n, n ids]
  std::uint8_t idFields = 1;   // bit k set: field k of a record holds an id
  VexCldIdKind ids = VexCldIdKind::kTriangle;
  bool risingAcross = false;   // the first id field rises strictly from record to record
  bool risingWithin = false;   // the id fields rise strictly within a record
  bool distinctWithin = false; // the id fields of a record name distinct elements
};

// The settings a query or a repair may take.
struct VexCldOperationArguments {
  int seed = 1;                       // the seed triangle of the growing queries
  double normalLimit = 0.5;           // their limit on the normals' cosine
  double angleDeg = 1.0;              // the small-angle limit
  std::optional<double> longEdge;     // the long-edge limit; the query runs only with it
  int minZone = 0;                    // small-zones: zones of fewer triangles go
  unsigned char activeOnly = 0;
  // The weld joins a confused point only where the joined vertex stays one fan: a step that
  // gives each fan its own copy of a vertex runs too, and the weld must not undo it.
  bool weldKeepsFansApart = false;
  double weldTolerance = 0.0;         // the weld joins points this close (0: equal points only)
  int maxHoleEdges = std::numeric_limits<int>::max();  // fill-holes: larger loops stay open
  bool refineHoles = false;           // fill-holes: refine each patch to the rim's density
  unsigned int jobs = 1;              // threads a step may run on
  // The shape asks the cleaner for non-manifold vertices when every edge has two triangles;
  // false: the caller settles watertightness from the answer of its own query.
  bool shapeAsksVertices = true;
};

// What a query handed back through its array reference.
struct VexCldQueryAnswer {
  long long count = 0;    // what the report counts: edges, vertices, triangles, records, layers
  long long ints = 0;     // the ints the array holds; -1 when its layout does not tell
  long long handOn = 0;   // the count the answering repair takes with the array
  long long extra = 0;    // multi-layer: the triangles of one layer
  double length = 0.0;    // the longest edge
  long long apart = 0;    // of count, the elements that are no defect: confused points whose
                          // join would make a non-manifold vertex
};

// Something a step found and could not mend, and where.
struct VexCldStepLeft {
  const char* reason = nullptr;
  std::vector<std::array<double, 3>> points;  // its vertices' points, in order
};

// What a repair step did.
struct VexCldRepairOutcome {
  long long found = 0;    // what its query found
  bool acted = false;     // whether the mesh changed
  long long merged = 0;   // a step that merges points: the points it merged
  long long keptApart = 0;  // and those it left apart, their join making a non-manifold vertex
  std::vector<VexCldStepLeft> left;  // what it could not mend
};

// What the component analysis finds over the whole mesh: the figures of the report's shape
// rows. It takes the valid triangles and the vertices they use, never unused vertices.
struct VexCldShape {
  bool watertight = false;         // every edge in exactly two triangles, no non-manifold vertex
  bool windingConsistent = true;   // every component is
  long long components = 0;
  long long orientableComponents = 0;
  long long nonOrientableComponents = 0;
  long long closedComponents = 0;
  long long boundaryLoops = 0;
  long long eulerNumber = 0;       // V - E + F over the used vertices and edges
  bool hasBounds = false;          // false: no valid triangle
  std::array<double, 3> low{};     // the least corner of the used vertices
  std::array<double, 3> high{};    // the greatest
  double volume = 0.0;             // signed, of the closed components; meant when watertight
};

using VexCldQueryRun = VexCldQueryAnswer (*)(VexCldMeshCleaner& cleaner, int*& array,
                                             const VexCldOperationArguments& arguments);
// Reads a query's array with the mesh, for what the query alone cannot tell (answer.apart).
using VexCldAnswerRefine = void (*)(VexCldMeshCleaner::T_Mesh& mesh, const int* array,
                                    VexCldQueryAnswer& answer);
using VexCldRepairRun = unsigned char (*)(VexCldMeshCleaner& cleaner, int count, int*& array);
// A step of `clean`: the query, then the repair on its answer, on the mesh as it stands.
using VexCldStepRun = VexCldRepairOutcome (*)(VexCldMeshCleaner& cleaner,
                                              VexCldMeshCleaner::T_Mesh& mesh,
                                              const VexCldOperationArguments& arguments);

// The mesh-wide analysis that the shape rows read: run once per report.
using VexCldShapeRun = VexCldShape (*)(VexCldMeshCleaner& cleaner, VexCldMeshCleaner::T_Mesh& mesh,
                                       const VexCldOperationArguments& arguments);
// A shape row's figure: a count, or 1 and 0 for a flag.
using VexCldShapeFigure = long long (*)(const VexCldShape& shape);

struct VexCldColour {
  std::uint8_t r, g, b;
};

struct VexCldOperation {
  const char* name;                      // the cleaner's member (or the command's step)

  // ---- A query: how to run it and what it answers ----
  VexCldQueryRun query = nullptr;
  VexCldRecordLayout layout{};
  VexCldAnswerRefine refine = nullptr;   // run on the array after the query, with the mesh

  // ---- A report row: a query with a JSON key ----
  const char* key = nullptr;             // JSON key; none: the query is no row of the report
  const char* label = nullptr;           // the report's words for the class
  const char* meaning = nullptr;         // what a count means; {angle}, {obtuse} (180 - angle)
                                         // and {length} stand for the limits
  const char* hint = nullptr;            // the repair, shown when the count is not 0
  VexCldReportValue value = VexCldReportValue::kCount;
  bool defect = false;                   // a count other than 0 is a defect
  bool onRequest = false;                // runs only when its limit is given (--long-edge)
  VexCldLimit limit = VexCldLimit::kNone;  // the limit the query takes
  const char* limitKey = nullptr;        // JSON key echoing that limit after the count
  int scratchBytesPerTriangle = 0;       // scratch beside the result list, for the --jobs budget
  const char* apartOf = nullptr;         // a row that counts the `apart` of that key's answer
  bool settlesWatertight = false;        // its count, 0 or not, settles whether a mesh whose
                                         // edges all have two triangles is watertight

  // ---- The shape: one entry runs the analysis (no key); the rows with a figure read it ----
  VexCldShapeRun shape = nullptr;
  VexCldShapeFigure figure = nullptr;    // a report row read from the shape, not a query

  // ---- A class of `mark`: a rank from 1 (first taken), its name, meaning and colour ----
  int markRank = 0;
  VexCldMarkBy markBy = VexCldMarkBy::kNothing;
  const char* markName = nullptr;
  const char* markMeaning = nullptr;
  VexCldColour colour{0, 0, 0};

  // ---- A repair ----
  VexCldRepairRun fix = nullptr;
  const char* answers = nullptr;         // the name of the query whose array it takes
  const char* step = nullptr;            // the step of `clean`; none: `clean` does not run it
  const char* stepMeaning = nullptr;     // what the step does, for the help of `clean`
  double angleBelow = 0.0;               // the step takes --angle below this only (0: any)
  bool inDefault = false;                // part of `clean`'s default steps
  bool mergesPoints = false;             // each record its repair applies merges one point
                                         // onto another (the step's summary says how many)
  VexCldStepRun run = nullptr;           // a step of the command's own; none: the query
                                         // named by `answers`, then `fix` on its array
  bool undoneBySoup = false;             // what it made lives in shared vertices, which a
                                         // format without them (STL) loses on the next load
  bool makesFanCopies = false;           // it gives fans their own copies of a vertex, at one
                                         // point: a weld of the same clean keeps them apart
  bool addsTriangles = false;            // the step adds triangles (its summary counts them)
};

// Every operation: the report rows in report order first, then the other queries, then the
// repairs in the order `clean` runs its steps.
std::span<const VexCldOperation> Catalogue();

using VexCldCatalogue = std::span<const VexCldOperation>;

// The entry of that name (a member or a step) or JSON key in catalogue; nullptr when there
// is none.
const VexCldOperation* FindOperation(std::string_view name,
                                     VexCldCatalogue catalogue = Catalogue());
const VexCldOperation* FindByKey(std::string_view key, VexCldCatalogue catalogue = Catalogue());
const VexCldOperation* FindStep(std::string_view step, VexCldCatalogue catalogue = Catalogue());

// The entry that runs the shape analysis; nullptr when catalogue has none.
const VexCldOperation* FindShapeAnalysis(VexCldCatalogue catalogue = Catalogue());

// Whether a query of the catalogue runs with these settings: one with a limit on request
// only when that limit is given.
bool RunsWith(const VexCldOperation& query, const VexCldOperationArguments& arguments);

// Runs a repair entry as a step of `clean`: its own run, or the query it answers (found in
// catalogue) followed by the repair on that query's array when the query found something.
VexCldRepairOutcome RunRepairStep(const VexCldOperation& repair, VexCldMeshCleaner& cleaner,
                                  VexCldMeshCleaner::T_Mesh& mesh,
                                  const VexCldOperationArguments& arguments,
                                  VexCldCatalogue catalogue = Catalogue());

// The colour and words of a triangle that no class holds.
inline constexpr VexCldColour kCleanColour{200, 200, 200};

}  // namespace vexcld::command

#endif
