#include "diagnostics/error.h"

#include <variant>

namespace trellium::diagnostics {

struct Error::Node {
  struct Foreign {
    std::string text;
    std::uint32_t systemCode;
    ErrorKind kind;
  };
  struct Message {
    Error cause;
    std::string message;
  };
  struct Stack {
    Error cause;
    CallStack stack;
  };
  std::variant<Foreign, Message, Stack> layer;
};

Error Error::foreign(std::string text, ErrorKind kind) { return fromSystem(0, kind, std::move(text)); }

Error Error::fromSystem(std::uint32_t code, ErrorKind kind, std::string text) {
  return Error(std::make_shared<const Node>(Node{Node::Foreign{std::move(text), code, kind}}));
}

const Error::Node* Error::root() const {
  const Node* node = node_.get();
  while (node != nullptr) {
    if (std::holds_alternative<Node::Foreign>(node->layer)) return node;
    if (auto* message = std::get_if<Node::Message>(&node->layer)) {
      node = message->cause.node_.get();
    } else {
      node = std::get<Node::Stack>(node->layer).cause.node_.get();
    }
  }
  return nullptr;
}

std::uint32_t Error::systemCode() const {
  const Node* node = root();
  return node == nullptr ? 0 : std::get<Node::Foreign>(node->layer).systemCode;
}

ErrorKind Error::kind() const {
  const Node* node = root();
  return node == nullptr ? ErrorKind::kOther : std::get<Node::Foreign>(node->layer).kind;
}

std::string Error::plainText() const {
  if (!node_) return {};
  const auto& layer = node_->layer;
  if (auto* foreign = std::get_if<Node::Foreign>(&layer)) return foreign->text;
  if (auto* message = std::get_if<Node::Message>(&layer)) {
    return message->message + ": " + message->cause.plainText();
  }
  return std::get<Node::Stack>(layer).cause.plainText();
}

std::string Error::fullForm() const {
  if (!node_) return {};
  const auto& layer = node_->layer;
  if (auto* foreign = std::get_if<Node::Foreign>(&layer)) return foreign->text;
  if (auto* message = std::get_if<Node::Message>(&layer)) {
    return message->cause.fullForm() + "\n" + message->message;
  }
  const auto& stack = std::get<Node::Stack>(layer);
  return stack.cause.fullForm() + stack.stack.text();
}

Error wrapMessage(Error cause, std::string message) {
  if (!cause) return {};
  Error withMessage(std::make_shared<const Error::Node>(
      Error::Node{Error::Node::Message{std::move(cause), std::move(message)}}));
  return Error(std::make_shared<const Error::Node>(
      Error::Node{Error::Node::Stack{std::move(withMessage), CallStack::capture()}}));
}

Error addStack(Error cause) {
  if (!cause) return {};
  return Error(std::make_shared<const Error::Node>(
      Error::Node{Error::Node::Stack{std::move(cause), CallStack::capture()}}));
}

}  // namespace trellium::diagnostics
