import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import protobuf from 'protobufjs';

/**
 * A token-classification model small enough to write in a test, laid out the way the entity
 * runtime reads a real one: `<root>/<model id>/` with config.json, tokenizer.json,
 * tokenizer_config.json and onnx/model_quantized.onnx. Its "network" is one lookup table from
 * token to label scores, so each word's label is exactly what the table below says; the
 * tokenizer is a real WordPiece one over a tiny cased vocabulary.
 */

export const TINY_NER_MODEL_ID = 'Xenova/bert-base-NER';

export const TINY_NER_LABELS = ['O', 'B-PER', 'I-PER', 'B-LOC', 'I-LOC', 'B-ORG', 'I-ORG'] as const;
type Label = (typeof TINY_NER_LABELS)[number];

const SPECIAL = ['[PAD]', '[UNK]', '[CLS]', '[SEP]', '[MASK]'] as const;

/** Every token the model knows, with the label it gives. Words it lacks become [UNK]. */
const VOCABULARY: readonly (readonly [string, Label])[] = [
  ['Seen', 'O'],
  ['by', 'O'],
  ['at', 'O'],
  ['in', 'O'],
  ['on', 'O'],
  ['met', 'O'],
  ['and', 'O'],
  ['was', 'O'],
  ['calm', 'O'],
  // "Okafor" is two pieces, tagged as one name
  ['Oka', 'B-PER'],
  ['##for', 'I-PER'],
  ['Valley', 'B-ORG'],
  ['Clinic', 'I-ORG'],
  ['Fresno', 'B-LOC'],
  ['Lima', 'B-LOC'],
  // a confused model that takes the inside of a placeholder for a place
  ['DATE', 'B-LOC'],
  ['[', 'O'],
  [']', 'O'],
  ['.', 'O'],
  [',', 'O'],
  ['/', 'O'],
];

/** How sure the table is of each label: softmax of 8 against six zeros, about 0.998. */
const CONFIDENT = 8;

const ONNX_SUBSET = `
syntax = "proto2";
package onnx;
message ModelProto {
  optional int64 ir_version = 1;
  optional string producer_name = 2;
  optional GraphProto graph = 7;
  repeated OperatorSetIdProto opset_import = 8;
}
message OperatorSetIdProto { optional string domain = 1; optional int64 version = 2; }
message GraphProto {
  repeated NodeProto node = 1;
  optional string name = 2;
  repeated TensorProto initializer = 5;
  repeated ValueInfoProto input = 11;
  repeated ValueInfoProto output = 12;
}
message NodeProto {
  repeated string input = 1;
  repeated string output = 2;
  optional string name = 3;
  optional string op_type = 4;
  repeated AttributeProto attribute = 5;
}
message AttributeProto { optional string name = 1; optional int64 i = 3; optional int32 type = 20; }
message TensorProto {
  repeated int64 dims = 1;
  optional int32 data_type = 2;
  repeated float float_data = 4 [packed = true];
  optional string name = 8;
}
message ValueInfoProto { optional string name = 1; optional TypeProto type = 2; }
message TypeProto {
  message Tensor { optional int32 elem_type = 1; optional TensorShapeProto shape = 2; }
  optional Tensor tensor_type = 1;
}
message TensorShapeProto {
  message Dimension { optional int64 dim_value = 1; optional string dim_param = 2; }
  repeated Dimension dim = 1;
}
`;

const FLOAT = 1;
const INT64 = 7;
const ATTRIBUTE_INT = 2;

function tensorType(elemType: number, dims: (string | number)[]) {
  return {
    tensorType: {
      elemType,
      shape: { dim: dims.map((d) => (typeof d === 'string' ? { dimParam: d } : { dimValue: d })) },
    },
  };
}

/** input_ids [batch, sequence] -> Gather over a [vocabulary, labels] table -> logits. */
function modelBytes(tokens: readonly string[], labelOf: (token: string) => Label): Uint8Array {
  const Model = protobuf.parse(ONNX_SUBSET).root.lookupType('onnx.ModelProto');
  const table: number[] = [];
  for (const token of tokens) {
    const label = labelOf(token);
    for (const candidate of TINY_NER_LABELS) table.push(candidate === label ? CONFIDENT : 0);
  }
  const message = Model.fromObject({
    irVersion: 8,
    producerName: 'nuvo-tests',
    opsetImport: [{ domain: '', version: 13 }],
    graph: {
      name: 'tiny-ner',
      node: [
        {
          name: 'lookup',
          opType: 'Gather',
          input: ['table', 'input_ids'],
          output: ['logits'],
          attribute: [{ name: 'axis', type: ATTRIBUTE_INT, i: 0 }],
        },
      ],
      initializer: [{ name: 'table', dataType: FLOAT, dims: [tokens.length, TINY_NER_LABELS.length], floatData: table }],
      input: [{ name: 'input_ids', type: tensorType(INT64, ['batch_size', 'sequence_length']) }],
      output: [{ name: 'logits', type: tensorType(FLOAT, ['batch_size', 'sequence_length', TINY_NER_LABELS.length]) }],
    },
  });
  return Model.encode(message).finish();
}

function tokenizerJson(tokens: readonly string[]) {
  const vocab = Object.fromEntries(tokens.map((token, id) => [token, id]));
  return {
    version: '1.0',
    truncation: null,
    padding: null,
    added_tokens: SPECIAL.map((content) => ({
      id: vocab[content],
      content,
      single_word: false,
      lstrip: false,
      rstrip: false,
      normalized: false,
      special: true,
    })),
    normalizer: {
      type: 'BertNormalizer',
      clean_text: true,
      handle_chinese_chars: true,
      strip_accents: null,
      lowercase: false,
    },
    pre_tokenizer: { type: 'BertPreTokenizer' },
    post_processor: { type: 'BertProcessing', sep: ['[SEP]', vocab['[SEP]']], cls: ['[CLS]', vocab['[CLS]']] },
    decoder: { type: 'WordPiece', prefix: '##', cleanup: true },
    model: {
      type: 'WordPiece',
      unk_token: '[UNK]',
      continuing_subword_prefix: '##',
      max_input_chars_per_word: 100,
      vocab,
    },
  };
}

export interface TinyNerModel {
  /** The folder the runtime is pointed at (its model root). */
  root: string;
  /** The model's own folder under the root. */
  dir: string;
  /** The weights file, for tests that break it. */
  weights: string;
}

/** Writes the model under `root` and says where its files are. */
export function writeTinyNerModel(root: string): TinyNerModel {
  const dir = join(root, ...TINY_NER_MODEL_ID.split('/'));
  mkdirSync(join(dir, 'onnx'), { recursive: true });
  const tokens = [...SPECIAL, ...VOCABULARY.map(([token]) => token)];
  const labels = new Map<string, Label>(VOCABULARY);
  const id2label = Object.fromEntries(TINY_NER_LABELS.map((label, id) => [String(id), label]));
  const label2id = Object.fromEntries(TINY_NER_LABELS.map((label, id) => [label, id]));
  const json = (name: string, value: unknown) => writeFileSync(join(dir, name), JSON.stringify(value, null, 1));
  json('config.json', {
    model_type: 'bert',
    architectures: ['BertForTokenClassification'],
    vocab_size: tokens.length,
    id2label,
    label2id,
  });
  json('tokenizer.json', tokenizerJson(tokens));
  json('tokenizer_config.json', {
    tokenizer_class: 'BertTokenizer',
    do_lower_case: false,
    // Far below a real model's 512, so that tests meet the limit with short texts.
    model_max_length: 64,
    cls_token: '[CLS]',
    sep_token: '[SEP]',
    pad_token: '[PAD]',
    unk_token: '[UNK]',
    mask_token: '[MASK]',
  });
  const weights = join(dir, 'onnx', 'model_quantized.onnx');
  writeFileSync(
    weights,
    modelBytes(tokens, (token) => labels.get(token) ?? 'O'),
  );
  return { root, dir, weights };
}
