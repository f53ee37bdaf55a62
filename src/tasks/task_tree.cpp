/*
 * Keeps the category tree of finished tasks beside the single list of unfinished ones, and is
 * where category changes reach both the store and the front end's events. LoadCategories rebuilds
 * the tree depth-first from the store. AddCategory and UpdateCategory write the store before they
 * change any node. Removing a node tells CategoryRemoved for its whole subtree before the node is
 * detached. The power-off request goes out once until ShutdownCancelled clears the flag.
 */
#include "tasks/task_tree.h"

#include "platform/message_sink.h"
#include "platform/system_shutdown.h"
#include "store/persistent_manager.h"

#include <algorithm>
#include <functional>

namespace vc {

TTaskTree::TTaskTree(TPersistentManager& store, TTaskEvents& events)
    : store_(store), events_(events), converting_(std::make_unique<TConvertingNode>(this)) {}

TTaskTree::~TTaskTree() {
    categories_.clear();
    converting_.reset();
}

void TTaskTree::RequestShutdown() {
    if (!shutdown_ || shutdown_requested_)
        return;
    // Set before PowerOff, so a refused power-off still counts as the one request; only
    // ShutdownCancelled lets a later call try again.
    shutdown_requested_ = true;
    try {
        shutdown_->PowerOff();
    } catch (const std::exception& e) {
        CurrentMessageSink().Show(MessageKind::Error, "Error", e.what());
    }
}

void TTaskTree::LoadCategories() {
    categories_.clear();
    // Depth-first from the top level; a parent loop in a damaged file must not recurse for ever.
    std::vector<int> seen;
    std::function<void(TNodeObject*, int)> load_below = [&](TNodeObject* parent, int parent_id) {
        for (const TStoredCategory& row : store_.LoadConvertedNodes(parent_id)) {
            // An id met a second time is skipped together with its subtree, so a row naming its
            // own descendant as parent is loaded once, under the first parent reached.
            if (std::find(seen.begin(), seen.end(), row.ID) != seen.end())
                continue;
            seen.push_back(row.ID);
            auto node = std::make_unique<TConvertedNode>(this, row.ID, row.Category, row.Path);
            TNodeObject* added = nullptr;
            if (parent) {
                added = parent->AddChild(std::move(node));
            } else {
                categories_.push_back(std::move(node));
                added = categories_.back().get();
            }
            // Recurses with the node just added, so the children of each row hang under that row.
            load_below(added, row.ID);
        }
    };
    load_below(nullptr, TPersistentManager::kTopLevelParent);
}

TConvertedNode* TTaskTree::FindCategory(int category_id) const {
    // Depth-first over every top-level subtree, returning the first node with that id; a node that
    // is not a category is still searched below.
    std::function<TConvertedNode*(TNodeObject*)> find = [&](TNodeObject* node) -> TConvertedNode* {
        auto* category = dynamic_cast<TConvertedNode*>(node);
        if (category && category->CategoryId() == category_id)
            return category;
        for (const auto& child : node->Children())
            if (auto* found = find(child.get()))
                return found;
        return nullptr;
    };
    for (const auto& top : categories_)
        if (auto* found = find(top.get()))
            return found;
    return nullptr;
}

TConvertedNode* TTaskTree::AddCategory(const QString& category, const QString& folder,
                                       TConvertedNode* parent) {
    // The store gives the id, so the node is made only once the row exists; a store that throws
    // leaves the tree unchanged.
    const int id = store_.NewCategory(category, folder,
                                      parent ? parent->CategoryId() : TPersistentManager::kTopLevelParent);
    auto node = std::make_unique<TConvertedNode>(this, id, category, folder);
    if (parent)
        return static_cast<TConvertedNode*>(parent->AddChild(std::move(node)));
    categories_.push_back(std::move(node));
    return categories_.back().get();
}

void TTaskTree::UpdateCategory(TConvertedNode* node, const QString& category, const QString& folder) {
    store_.UpdateCategory(node->CategoryId(), category, folder);
    node->SetCategory(category);
    node->SetFolder(folder);
}

void TTaskTree::DeleteCategory(TConvertedNode* node) {
    // DeleteChildrens runs while the node is still in the tree; RemoveCategoryNode then detaches
    // it.
    node->DeleteChildrens();
    RemoveCategoryNode(node);
}

namespace {

void TellRemoved(TTaskEvents& events, const TConvertedNode& node) {
    // Children are told before their parent: for A with child B, the events come as B, then A.
    for (const auto& child : node.Children())
        if (const auto* category = dynamic_cast<const TConvertedNode*>(child.get()))
            TellRemoved(events, *category);
    events.CategoryRemoved(node.CategoryId());
}

} // namespace

void TTaskTree::RemoveCategoryNode(TConvertedNode* node) {
    if (!node)
        return;
    TellRemoved(events_, *node);
    // A nested node goes back through its parent's TakeChild; only a top-level node is erased from
    // categories_, and a node not found there is left alone.
    if (TNodeObject* parent = node->Parent()) {
        parent->TakeChild(node);
        return;
    }
    auto it = std::find_if(categories_.begin(), categories_.end(),
                           [node](const auto& c) { return c.get() == node; });
    if (it != categories_.end())
        categories_.erase(it);
}

} // namespace vc
