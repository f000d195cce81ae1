// Network stage units are added here.
namespace network {}
