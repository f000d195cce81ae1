// Table store units are added here.
namespace tablestore {}
