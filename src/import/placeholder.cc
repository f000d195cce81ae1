// Import steps are added here.
namespace import {}
